#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::path_to_utf8;

using tarvelo::cli_test::CliRun;
using tarvelo::cli_test::run_captured;
using tarvelo::cli_test::slurp;

// Runs `tarvelo-cli chart SONG [MORE]`; standard output goes to `out` when one is given.
CliRun run_chart(const fs::path& song, const std::optional<fs::path>& out = std::nullopt,
                 const std::string& more = "") {
    const fs::path dir = fs::temp_directory_path() / ("chart-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    CliRun r = run_captured("'" + path_to_utf8(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli") +
                                "' chart '" + path_to_utf8(song) + "' " + more,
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

// The chart as the trainer takes it: of a file in one track, its drum channel's notes are the
// drums; a four-lane chart's notes are paired with the toms.
TEST(ChartCommand, SaysWhichNotesAreDrumsAndWhetherTheLanesArePaired) {
    const CliRun band = run_chart(FIXTURES / "format0_melody_drums.mid");
    EXPECT_EQ(band.status, 0) << band.err;
    EXPECT_NE(band.out.find("\"drum_tracks\":[0],\"drum_channel_tracks\":[0],\"drum_notes\":12,"
                            "\"paired_lanes\":false,"),
              std::string::npos)
        << band.out;
    const CliRun piano = run_chart(FIXTURES / "format0_piano.mid");
    EXPECT_NE(piano.out.find("\"drum_tracks\":[0],\"drum_channel_tracks\":[],\"drum_notes\":8,"),
              std::string::npos)
        << piano.out;
}

TEST(ChartCommand, AFileThatDoesNotLoadPrintsTheReasonOnStderrOnly) {
    const CliRun r = run_chart(FIXTURES / "cut_off.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "track 1 is cut off: its chunk at byte 55 announces 59 bytes, but the file "
                     "ends 58 bytes later\n");
}

// Only regular files are read, and a FIFO or a device is refused at once instead of blocking
// or filling the memory; a folder is read as a rhythm-game song folder.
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
             {FIXTURES, "no notes.mid or notes.chart in " + path_to_utf8(FIXTURES) + "\n"}}) {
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

// A rhythm-game song folder: its chart and its song.ini, written by the test.
struct ChartFolder {
    tarvelo::testing::TempDir dir;
    fs::path song = dir.path() / "Band - Song";
    ChartFolder() {
        fs::create_directories(song);
        tarvelo::write_file_bytes(song / "notes.chart",
                                  std::string("[Song]\n{\n  Resolution = 192\n}\n"
                                              "[ExpertDrums]\n{\n  0 = N 0 0\n}\n"
                                              "[HardDrums]\n{\n  192 = N 2 0\n}\n"));
        tarvelo::write_file_bytes(song / "song.ini",
                                  std::string("[song]\nfive_lane_drums = True\n"));
    }
};

TEST(ChartCommand, ReadsARhythmGameFolderOrItsChartAtTheDifficulty) {
    const ChartFolder folder;
    const CliRun expert = run_chart(folder.song);
    EXPECT_EQ(expert.status, 0) << expert.err;
    EXPECT_NE(expert.out.find("\"track_names\":[\"ExpertDrums\"]"), std::string::npos);
    EXPECT_NE(expert.out.find("\"events\":[[0.0,36,0,9,0]]"), std::string::npos) << expert.out;
    // The chart file itself, with the song.ini beside it: in its five-lane layout yellow is a
    // cymbal.
    const CliRun hard = run_chart(folder.song / "notes.chart", std::nullopt, "--difficulty hard");
    EXPECT_EQ(hard.status, 0) << hard.err;
    EXPECT_NE(hard.out.find("\"events\":[[0.5,42,9,9,0]]"), std::string::npos) << hard.out;
}

TEST(ChartCommand, ChartErrorsGoToStderrWithStatusOne) {
    const ChartFolder folder;
    struct Case {
        fs::path song;
        std::string more;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {folder.song, "--difficulty easy", 1,
         "no Easy drum notes in the chart; it has Expert, Hard\n"},
        {folder.song, "--difficulty insane", 1,
         "unknown difficulty: insane (Expert, Hard, Medium or Easy)\n"},
        {folder.song, "--level 3", 2,
         "unknown option: --level\nusage: tarvelo-cli chart FILE|FOLDER [--difficulty D]\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run_chart(c.song, std::nullopt, c.more);
        EXPECT_EQ(r.status, c.status) << c.more;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    tarvelo::write_file_bytes(folder.song / "notes.chart", std::string("[Song]\n{\n}\n}\n"));
    const CliRun damaged = run_chart(folder.song);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "line 4: expected a section name in [brackets], found \"}\"\n");
}

} // namespace
