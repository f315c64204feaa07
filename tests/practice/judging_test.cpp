// Judging a stroke: the play position of its own time stamp less the stroke latency correction,
// the verdict on the status line and in the practice session; nothing without a song or a
// play-through.
#include <set>

#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/practice/judging.h"

namespace tarvelo::testing {
namespace {

// A fresh play of the chart with the dynamics its drum notes ask for.
void begin_play(Judging& judging, MidiChart& chart, const std::set<int>& drums) {
    judging.song_dynamics =
        intended_dynamics(chart, DrumTrackFilter(drums, chart));
    judging.reset(&chart);
    judging.session.begin(chart);
}

constexpr int SNARE = 38;

TEST(Judging, AStrokeMeetsItsOwnTimeLessTheCorrection) {
    BoundString status{"Ready"};
    Judging judging(status);
    MidiChart chart = chart_of({{1.0, SNARE}, {2.0, SNARE}});
    const std::set<int> drums;
    const std::set<int> muted;
    const JudgeScope scope{drums, muted};
    judging.session.begin(chart);
    judging.stroke_correction = 0.040;
    const PlayTiming playing{100.0, 1.0, 0.0};

    judging._on_hit(&chart, playing, scope, SNARE, 101.060); // 20 ms late once corrected
    EXPECT_EQ(chart.events[0].result, "Perfect");
    EXPECT_EQ(status.get(), "Perfect Snare dt=+20 ms");
    EXPECT_EQ(judging.scoreboard.counters.hits, 1);
    EXPECT_NEAR(judging.session.figures().lane(1).mean_ms(), 20.0, 1e-6);

    // Stopped, or without a song: the stroke changes nothing.
    judging._on_hit(&chart, PlayTiming{}, scope, SNARE, 102.040);
    judging._on_hit(nullptr, playing, scope, SNARE, 102.040);
    EXPECT_FALSE(chart.events[1].judged);
    EXPECT_EQ(status.get(), "Perfect Snare dt=+20 ms");
    EXPECT_EQ(judging.scoreboard.counters.hits, 1);
}

// A verdict stays with its note while the note stays judged: another pass over a section
// reopens the section's notes and forgets their verdicts, the notes outside keep theirs.
TEST(Judging, VerdictsGoWithTheGradesOfTheirNotes) {
    BoundString status;
    Judging judging(status);
    MidiChart chart = chart_of({{1.0, SNARE}, {2.0, SNARE}, {3.0, SNARE}});
    chart.events[1].velocity = 30; // a ghost note among normal ones
    const std::set<int> drums;
    const std::set<int> muted;
    const JudgeScope scope{drums, muted};
    begin_play(judging, chart, drums);
    const KitMap kit;
    const PlayTiming playing{100.0, 1.0, 0.0};
    for (double t : {1.0, 2.0, 3.0}) {
        judging._on_hit(&chart, playing, scope, SNARE, 100.0 + t, 90, &kit);
    }
    using V = DynamicsVerdict;
    EXPECT_EQ(judging.verdicts, (std::vector<std::optional<V>>{V::right, V::too_loud, V::right}));
    judging.reopen(chart, TimeSpan{1.5, 2.5});
    EXPECT_EQ(judging.verdicts, (std::vector<std::optional<V>>{V::right, std::nullopt, V::right}));
    judging.reset(&chart);
    EXPECT_EQ(judging.verdicts, std::vector<std::optional<V>>(3));
}

// A tom's stroke on a four-lane hi-hat note is read through the tom's own dynamics bands: the
// pad struck says how hard it came, the note how hard it was meant.
TEST(Judging, APairedStrokesDynamicsAreReadOnThePadStruck) {
    BoundString status;
    Judging judging(status);
    MidiChart chart = chart_of({{1.0, 42}, {2.0, 42}, {3.0, 42}});
    chart.paired_lanes = true;
    chart.events[1].velocity = 30; // a ghost note among normal ones
    const std::set<int> drums;
    const std::set<int> muted;
    const JudgeScope scope{drums, muted};
    begin_play(judging, chart, drums);
    KitMap kit;
    kit.rules(lane_of(48)).bands = DynamicsBands{20, 40}; // a tom that reads 50 as an accent
    const PlayTiming playing{100.0, 1.0, 0.0};
    for (double t : {1.0, 2.0, 3.0}) {
        judging._on_hit(&chart, playing, scope, 48, 100.0 + t, 50, &kit);
    }
    using V = DynamicsVerdict;
    EXPECT_EQ(judging.verdicts, (std::vector<std::optional<V>>{V::too_loud, V::too_loud,
                                                                 V::too_loud}));
    // On the hi-hat, with its own (usual) bands, 50 is a ghost stroke.
    judging.reset(&chart);
    for (double t : {1.0, 2.0, 3.0}) {
        judging._on_hit(&chart, playing, scope, 42, 100.0 + t, 50, &kit);
    }
    EXPECT_EQ(judging.verdicts, (std::vector<std::optional<V>>{V::too_soft, V::right,
                                                                 V::too_soft}));
}

} // namespace
} // namespace tarvelo::testing
