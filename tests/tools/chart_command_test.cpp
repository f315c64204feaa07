#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::path_to_utf8;

using tarvelo::cli_test::CliRun;
using tarvelo::cli_test::run_captured;
using tarvelo::cli_test::slurp;

// Runs `tarvelo-cli chart SONG`; standard output goes to `out` when one is given.
CliRun run_chart(const fs::path& song, const std::optional<fs::path>& out = std::nullopt) {
    const fs::path dir = fs::temp_directory_path() / ("chart-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    CliRun r = run_captured("'" + path_to_utf8(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli") +
                                "' chart '" + path_to_utf8(song) + "'",
                            dir, out ? path_to_utf8(*out) : "");
    fs::remove_all(dir);
    return r;
}

const fs::path FIXTURES = fs::path(TARVELO_FIXTURES_DIR) / "chart";

TEST(ChartCommand, PrintsTheChartAsOneJsonObject) {
    const CliRun r = run_chart(FIXTURES / "small_song.mid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, slurp(FIXTURES / "small_song.json"));
    EXPECT_EQ(r.err, "");
}

TEST(ChartCommand, AFileThatDoesNotLoadPrintsTheReasonOnStderrOnly) {
    const CliRun r = run_chart(FIXTURES / "cut_off.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "track 1 is cut off: its chunk at byte 55 announces 59 bytes, but the file "
                     "ends 58 bytes later\n");
}

// Only regular files are read, and a FIFO or a device is refused at once instead of blocking
// or filling the memory.
TEST(ChartCommand, ReadsOnlyRegularFiles) {
    const fs::path fifo = fs::temp_directory_path() / ("chart-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path song;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {"/dev/zero", "Is a device, not a regular file: /dev/zero\n"},
             {fifo, "Is a FIFO, not a regular file: " + path_to_utf8(fifo) + "\n"},
             {FIXTURES, "Is a folder, not a regular file: " + path_to_utf8(FIXTURES) + "\n"}}) {
        const CliRun r = run_chart(c.song);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    fs::remove(fifo);
}

TEST(ChartCommand, OutputThatCannotBeWrittenFailsTheCommand) {
    const CliRun r = run_chart(FIXTURES / "small_song.mid", fs::path("/dev/full"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tarvelo-cli: the output could not be written completely: No space left on "
                     "device\n");
}

} // namespace
