#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/midi/smf.h"
#include "groove_strokes.h"
#include "groovegen/groove_writer.h"
#include "temp_dir.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo::groovegen {
namespace {

// The trainer reads a groove as a song: every stroke becomes a lane note at its time.
TEST(GrooveInTheTrainer, ChartLoaderSeesEveryStroke) {
    for (const std::string genre : {"rock", "jazz", "blast_black"}) {
        test::TempDir dir;
        GrooveParams p;
        p.genre = genre;
        p.tempo_bpm = 150;
        p.bars = 8;
        Rng rng(12);
        const GrooveResult result = make_random_groove(dir.path(), p, rng);
        const std::vector<test::Stroke> strokes =
            test::strokes_of(midi::read_smf(result.path).tracks.at(0));

        const MidiChart chart = MidiChart::load_from_file(result.path);
        EXPECT_EQ(chart.tpb, TPB);
        EXPECT_EQ(chart.track_names,
                  std::vector<std::string>{title_case(genre) + " (full) Drum Groove"});
        ASSERT_EQ(chart.events.size(), strokes.size()) << genre;
        // Notes of one tick may come in any order within that tick; compare sorted by time and
        // note.
        std::vector<std::pair<std::int64_t, int>> expected;
        for (const test::Stroke& s : strokes) {
            expected.emplace_back(s.tick, s.note);
        }
        std::vector<std::pair<std::int64_t, int>> loaded;
        for (const NoteEvent& e : chart.events) {
            const double ticks = e.t * 150.0 / 60.0 * TPB;
            loaded.emplace_back(static_cast<std::int64_t>(std::llround(ticks)), e.note);
            EXPECT_EQ(e.channel, DRUM_CH);
            EXPECT_EQ(LANE_ORDER[static_cast<std::size_t>(e.lane)], e.note);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, expected) << genre;
        EXPECT_NEAR(chart.length, 8 * 4 * 60.0 / 150.0, 1e-9);
        EXPECT_EQ(choose_drum_tracks(chart), std::vector<int>{0});
    }
}

} // namespace
} // namespace tarvelo::groovegen
