#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

using tarvelo::cli_test::CliRun;
using tarvelo::cli_test::run_captured;
using tarvelo::cli_test::slurp;

class GrooveCli : public ::testing::Test {
  protected:
    GrooveCli() {
        std::random_device rd;
        dir = fs::temp_directory_path() /
              ("groove-cli-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    ~GrooveCli() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a tarvelo-cli with the arguments after "groove" (already quoted for the shell).
    CliRun groove(const std::string& args,
                  const fs::path& cli = fs::path(TARVELO_BIN_DIR) / "tarvelo-cli") {
        return run_captured("'" + tarvelo::path_to_utf8(cli) + "' groove " + args, dir);
    }

    fs::path dir;
};

TEST_F(GrooveCli, SameSeedSameBytes) {
    const std::string a = tarvelo::path_to_utf8(dir / "a.mid");
    const std::string b = tarvelo::path_to_utf8(dir / "b.mid");
    const std::string common = "--genre metal --mode fills --bars 8 --tempo 0180 --seed 77 --out ";
    const CliRun first = groove(common + "'" + a + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Pattern saved as: " + a + "\nTempo: 180 BPM\n");
    ASSERT_EQ(groove(common + "'" + b + "'").status, 0);
    EXPECT_EQ(tarvelo::read_file_bytes(a), tarvelo::read_file_bytes(b));
    EXPECT_EQ(tarvelo::midi::read_smf(a).tracks.at(0).at(0).text(), "Metal (fills) Drum Groove");

    ASSERT_EQ(groove("--seed 78 --genre metal --mode fills --bars 8 --tempo 180 --out '" + b + "'")
                  .status,
              0);
    EXPECT_NE(tarvelo::read_file_bytes(a), tarvelo::read_file_bytes(b));
    // Without a seed every run draws anew.
    ASSERT_EQ(groove("--genre metal --mode fills --bars 8 --out '" + a + "'").status, 0);
    ASSERT_EQ(groove("--genre metal --mode fills --bars 8 --out '" + b + "'").status, 0);
    EXPECT_NE(tarvelo::read_file_bytes(a), tarvelo::read_file_bytes(b));
}

// Without --out the groove goes to mid/ beside the executable, named like the window's.
TEST_F(GrooveCli, WritesIntoTheSongFolderBesideTheProgram) {
    const fs::path cli = dir / "tarvelo-cli";
    fs::copy_file(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli", cli);
    fs::permissions(cli, fs::perms::owner_exec, fs::perm_options::add);
    for (const char* name : {"jazz_groove_groove_01.mid", "jazz_groove_groove_02.mid"}) {
        const CliRun run = groove("--genre ' Jazz' --mode groove --bars 2", cli);
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path written = dir / "mid" / name;
        EXPECT_TRUE(fs::is_regular_file(written)) << run.out;
        EXPECT_EQ(
            run.out.rfind("Pattern saved as: " + tarvelo::path_to_utf8(written) + "\nTempo: 1", 0),
            0U)
            << run.out;
    }
}

TEST_F(GrooveCli, FailuresGoToStandardError) {
    const std::string out = "--out '" + tarvelo::path_to_utf8(dir / "x.mid") + "'";
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"--genre waltz --mode full --bars 4", 1, "Unknown genre: waltz\n"},
        {"--genre rock --mode swing --bars 4", 1, "Unknown mode: swing\n"},
        {"--genre rock --mode full --bars 0", 1, "Bars must be a positive number.\n"},
        {"--genre rock --mode full --bars 4 --tempo fast", 1,
         "Tempo (BPM) must be a positive number.\n"},
        {"--genre rock --mode full --bars 4 --tempo 3", 1, "Tempo 3 BPM can't be written"},
        {"--genre rock --mode full --bars 20000", 1, "Too many bars: 20000 (at most 10000).\n"},
        {"--genre rock --mode full --bars 4 --seed -1", 1, "--seed must be a whole number"},
        {"--genre rock --mode full", 2, "missing --bars\n"},
        {"--genre rock --mode full --bars 4 --swing 1", 2, "unknown option: --swing\n"},
        {"--genre rock --mode full --bars", 2, "missing value after --bars\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = groove(out + " " + c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0U) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(dir / "x.mid")) << c.args;
    }
    const CliRun blocked = groove("--genre rock --mode full --bars 4 --out '" +
                                  tarvelo::path_to_utf8(dir / "no" / "x.mid") + "'");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("No such file or directory"), std::string::npos) << blocked.err;
}

// --out writes a regular file only, through a link to its target, keeping the file's mode.
TEST_F(GrooveCli, OutReplacesOnlyRegularFiles) {
    const std::string args = "--genre rock --mode full --bars 2 --seed 5 --out ";
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Refused {
        fs::path out;
        std::string err;
        fs::file_type type;
    };
    for (const Refused& r : std::vector<Refused>{
             {"/dev/null", "Is a device, not a regular file: /dev/null\n",
              fs::file_type::character},
             {fifo, "Is a FIFO, not a regular file: " + tarvelo::path_to_utf8(fifo) + "\n",
              fs::file_type::fifo}}) {
        const CliRun run = groove(args + "'" + tarvelo::path_to_utf8(r.out) + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(fs::symlink_status(r.out).type(), r.type);
    }

    const fs::path mine = dir / "mine.mid";
    std::ofstream(mine) << "old";
    fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("mine.mid", dir / "link.mid");
    const CliRun run = groove(args + "'" + tarvelo::path_to_utf8(dir / "link.mid") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.mid"));
    EXPECT_EQ(tarvelo::midi::read_smf(mine).tracks.at(0).at(0).text(), "Rock (full) Drum Groove");
    EXPECT_EQ(fs::status(mine).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_NE(entry.path().extension(), ".tmp");
    }
}

} // namespace
