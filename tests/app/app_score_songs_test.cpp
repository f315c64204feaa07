#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "tests/notation/score_fixtures.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A bass part (with its instrument) above a drum part of a kick and a snare. The bass plays D2,
// the snare's note number, on its own channel.
std::string band_score() {
    using namespace score;
    const std::string bass_list =
        "<score-part id=\"P2\"><part-name>Bass</part-name><midi-instrument id=\"P2-I1\">"
        "<midi-channel>1</midi-channel><midi-program>34</midi-program></midi-instrument>"
        "</score-part>";
    return document(bass_list + drum_part_list(),
                    "<part id=\"P2\"><measure><attributes><divisions>1</divisions></attributes>"
                    "<note><pitch><step>D</step><octave>2</octave></pitch><duration>4</duration>"
                    "</note></measure></part><part id=\"P1\">" +
                        measure(opening(1) + hit('K', 2) + hit('S', 2)) + "</part>");
}

struct ScoreSongs : ::testing::Test {
    void SetUp() override { fs::create_directories(songs); }
    Harness h;
    fs::path songs = h.dir.dirs().mid_dir;
};

TEST_F(ScoreSongs, ScoresAreListedAmongTheMidiFiles) {
    for (const char* name : {"b.mid", "A.musicxml", "c.MXL", "d.xml", "notes.txt", "e.mxl.bak"}) {
        write_file_bytes(songs / name, std::string("x"));
    }
    App& app = h.start();
    EXPECT_THAT(app.fields().song_keys, ElementsAre("A.musicxml", "b.mid", "c.MXL", "d.xml"));
}

// A compressed score plays as a song: its drum part is the chart's drum track, the bass plays
// on its channel.
TEST_F(ScoreSongs, ACompressedScoreLoadsAsASongWithItsDrumPartAsDrumTrack) {
    write_file_bytes(songs / "band.mxl", score::mxl_of(band_score()));
    App& app = h.start();
    app.choose_song("band.mxl");
    app.load_song();
    for (const auto& box : h.host.boxes) {
        EXPECT_NE(box.title, "load MIDI") << box.text;
    }
    // Every lane note counts, as in a MIDI file, the bass's D2 too; the drum part is the drum
    // track.
    EXPECT_EQ(app.fields().status_var.get(),
              "Active file: band.mxl \xE2\x80\x94 Events: 3, L\xC3\xA4nge: 2.0s");
    EXPECT_THAT(app.song().drum_tracks, ElementsAre(1));
    EXPECT_EQ(app.song().source, songs / "band.mxl");
}

// The drum part is judged as any song's drum track: the kick and the snare struck on time are
// two hits, and the bass's note is no stroke to miss.
TEST_F(ScoreSongs, TheDrumPartIsJudged) {
    write_file_bytes(songs / "band.mxl", score::mxl_of(band_score()));
    h.put_settings(R"({"preroll_sec": 0.0, "led_enabled": false})");
    App& app = h.start();
    app.choose_song("band.mxl");
    app.load_song();
    app.start();
    const double start = *app.timing().start_ts;
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.track == 1) {
            h.strike(ev.note, start + ev.t + 0.005);
        }
    }
    h.clock.t = start + 2.5;
    h.tick();
    EXPECT_EQ(app.counters().hits, 2);
    EXPECT_EQ(app.counters().misses, 0);
}

TEST_F(ScoreSongs, AScoreWithoutDrumsIsRefusedInTheLoadBoxAndTheSongBeforeStays) {
    h.put_song("a.mid", song_of({{0.5, 36}}));
    write_file_bytes(songs / "piano.musicxml",
                     score::document("<score-part id=\"P1\"><part-name>Piano</part-name></score-part>",
                                     "<part id=\"P1\"><measure><note><pitch><step>C</step>"
                                     "<octave>4</octave></pitch><duration>4</duration></note>"
                                     "</measure></part>"));
    App& app = h.start();
    app.choose_song("a.mid");
    app.load_song();
    app.choose_song("piano.musicxml");
    app.load_song();
    ASSERT_FALSE(h.host.boxes.empty());
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_THAT(h.host.boxes.back().text, HasSubstr("no percussion part"));
    EXPECT_EQ(app.song().source, songs / "a.mid");
}

} // namespace
} // namespace tarvelo::testing
