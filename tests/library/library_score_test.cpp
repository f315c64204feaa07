// MusicXML scores in the song index.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/library/library_fixture.h"
#include "tests/notation/score_fixtures.h"
#include "tests/support/temp_dir.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"

namespace tarvelo::library {
namespace {

namespace fs = std::filesystem;
using namespace testing::score;

// Writes two MusicXML files into a temporary songs folder, scans them into a fresh SQLite index
// and reads the rows back by key. The first score has a drum part and is checked field by field.
// The second has only a piano part and must still get a row, one that carries a reason instead of
// being left out.
TEST(LibraryScores, IndexesAScoreWithItsTitleComposerNotesAndTempos) {
    testing::TempDir dir;
    const fs::path songs = dir.path() / "songs";
    const std::string metronome = "<direction><direction-type><metronome><beat-unit>quarter"
                                  "</beat-unit><per-minute>%</per-minute></metronome>"
                                  "</direction-type></direction>";
    // Each call fills a copy, so the template keeps its '%' for the next tempo. The deduced return
    // type drops the reference that replace() gives, so the caller gets a string of its own and
    // not one tied to the local t.
    auto tempo = [&](const char* bpm) {
        std::string t = metronome;
        return t.replace(t.find('%'), 1, bpm);
    };
    testing::write_text(songs / "Pack" / "groove.musicxml",
                        drum_score(measure(opening(1) + tempo("90") + hit('K', 2) + hit('S', 2)) +
                                   measure(tempo("150") + hit('K', 4))));
    testing::write_text(songs / "piano.xml",
                        document("<score-part id=\"P1\"><part-name>Piano</part-name></score-part>",
                                 "<part id=\"P1\"><measure/></part>"));
    LibraryDb db{dir.path() / "library.sqlite", [](const std::string&) {}};
    LibraryScanner scanner{2};
    scanner.refresh(db, songs);
    const std::map<std::string, SongRecord> rows = testing::by_key(db.rows());
    ASSERT_EQ(rows.size(), 2u);
    const SongRecord& groove = rows.at("Pack/groove.musicxml");
    EXPECT_EQ(groove.kind, KIND_SCORE);
    EXPECT_EQ(groove.title, "Test score");
    EXPECT_EQ(groove.artist, "A. Drummer");
    EXPECT_EQ(groove.chart_type, "MusicXML");
    // Three hits over two measures: a kick and a snare in the first, one kick in the second. The
    // tempo marks add no notes.
    EXPECT_EQ(groove.notes, 3);
    EXPECT_EQ(groove.lane_notes, (std::map<std::string, int>{{"Kick", 2}, {"Snare", 1}}));
    EXPECT_NEAR(groove.tempo_first, 90.0, 0.01);
    EXPECT_NEAR(groove.tempo_max, 150.0, 0.01);
    EXPECT_TRUE(groove.reason.empty()) << groove.reason;

    const SongRecord& piano = rows.at("piano.xml");
    EXPECT_EQ(piano.kind, KIND_SCORE);
    EXPECT_NE(piano.reason.find("no percussion part"), std::string::npos) << piano.reason;
}

} // namespace
} // namespace tarvelo::library
