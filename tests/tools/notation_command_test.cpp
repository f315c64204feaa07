#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "common/file_io.h"
#include "tests/chart/song_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::path_to_utf8;
using tarvelo::cli_test::CliRun;
using tarvelo::cli_test::run_captured;
using tarvelo::cli_test::slurp;

const fs::path FIXTURES = fs::path(TARVELO_FIXTURES_DIR) / "chart";

CliRun run_notation(const tarvelo::testing::TempDir& dir, const std::string& args) {
    return run_captured("'" + path_to_utf8(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli") +
                            "' notation " + args,
                        dir.path());
}

TEST(NotationCommand, WritesTheDrumPartAsMusicXml) {
    const tarvelo::testing::TempDir dir;
    const fs::path out = dir.path() / "song.musicxml";
    const std::string song = "'" + path_to_utf8(FIXTURES / "small_song.mid") + "'";
    const CliRun r = run_notation(dir, song + " --musicxml '" + path_to_utf8(out) + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string first = slurp(out);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(first.c_str()));
    EXPECT_STREQ(doc.first_element_by_path("score-partwise/work/work-title").child_value(),
                 "small_song");
    // The song is in 3/4.
    EXPECT_STREQ(doc.first_element_by_path("score-partwise/part/measure/attributes/time/beats")
                     .child_value(),
                 "3");

    const fs::path again = dir.path() / "again.musicxml";
    ASSERT_EQ(run_notation(dir, song + " --musicxml '" + path_to_utf8(again) + "'").status, 0);
    EXPECT_EQ(slurp(again), first);
}

// The score written reads back: the chart command takes it as a song, and its notation is the
// same score again.
TEST(NotationCommand, TheWrittenScoreReadsBackAsASong) {
    const tarvelo::testing::TempDir dir;
    const fs::path out = dir.path() / "song.musicxml";
    const std::string song = "'" + path_to_utf8(FIXTURES / "small_song.mid") + "'";
    ASSERT_EQ(run_notation(dir, song + " --musicxml '" + path_to_utf8(out) + "'").status, 0);

    const CliRun chart = run_captured("'" + path_to_utf8(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli") +
                                          "' chart '" + path_to_utf8(out) + "'",
                                      dir.path());
    ASSERT_EQ(chart.status, 0) << chart.err;
    EXPECT_NE(chart.out.find("\"drum_tracks\":[0],\"drum_channel_tracks\":[0]"), std::string::npos)
        << chart.out;

    const fs::path again = dir.path() / "again.musicxml";
    ASSERT_EQ(run_notation(dir, "'" + path_to_utf8(out) + "' --musicxml '" + path_to_utf8(again) + "'")
                  .status,
              0);
    // Only the title differs: the file it was written from.
    std::string first = slurp(out);
    std::string second = slurp(again);
    first.replace(first.find("small_song"), 10, "song");
    EXPECT_EQ(second, first);
}

TEST(NotationCommand, RefusesWhatItCannotWrite) {
    const tarvelo::testing::TempDir dir;
    const fs::path out = dir.path() / "out.musicxml";
    const std::string target = " --musicxml '" + path_to_utf8(out) + "'";

    tarvelo::testing::SongBuilder piano_song;
    piano_song.note(0, 60, 0); // no lane note on any channel
    const fs::path piano_file = dir.path() / "piano.mid";
    tarvelo::write_file_bytes(piano_file, tarvelo::midi::write_smf(piano_song.file()));
    const CliRun piano = run_notation(dir, "'" + path_to_utf8(piano_file) + "'" + target);
    EXPECT_EQ(piano.status, 1);
    EXPECT_EQ(piano.err, "the song has no drum notes to write\n");
    EXPECT_FALSE(fs::exists(out));

    const CliRun missing = run_notation(dir, "'" + path_to_utf8(dir.path() / "none.mid") + "'" + target);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err, "");
    EXPECT_FALSE(fs::exists(out));

    const std::string song = "'" + path_to_utf8(FIXTURES / "small_song.mid") + "'";
    EXPECT_EQ(run_notation(dir, song).status, 2); // no --musicxml
    const CliRun level = run_notation(dir, song + " --difficulty Impossible" + target);
    EXPECT_EQ(level.status, 1);
    EXPECT_NE(level.err.find("unknown difficulty"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
