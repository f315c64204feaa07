// The timing of heard and silent bars apart, and the drift through each silent stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trainer/coach/gap_timing.h"

namespace tarvelo::testing {
namespace {

BarFigures bar(double mean_ms, double spread_ms = 5.0, int unplayed = 0) {
    return {4 + unplayed, 0, unplayed, mean_ms, spread_ms};
}

// Two bars on, two off: steady while the click sounds, drifting late, then early, without it.
const BarRecord BARS = {bar(0), bar(0), bar(10), bar(20), bar(0), bar(0), bar(-5), bar(-10)};
const GapPlan PLAN(pattern_silent_bars(8, 2, 2), GapSilences::click);

TEST(GapTiming, HeardAndSilentBarsApart) {
    const GapTiming t = gap_timing(BARS, PLAN);
    EXPECT_EQ(t.heard.strokes, 16);
    EXPECT_NEAR(t.heard.mean_ms, 0.0, 1e-9);
    EXPECT_NEAR(t.heard.spread_ms, 5.0, 1e-9);
    EXPECT_EQ(t.silent.strokes, 16);
    EXPECT_NEAR(t.silent.mean_ms, 15.0 / 4.0, 1e-9);
    // The pooled spread holds each bar's own spread and the spread of the bars' means.
    const double means[] = {10, 20, -5, -10};
    double square_sum = 0.0;
    for (const double m : means) {
        square_sum += (m - 3.75) * (m - 3.75);
    }
    EXPECT_NEAR(t.silent.spread_ms, std::sqrt(25.0 + square_sum / 4.0), 1e-9);
}

TEST(GapTiming, UnplayedNotesAreNoStrokes) {
    const GapTiming t = gap_timing({bar(10, 0.0, 2), bar(40, 0.0, 4)}, GapPlan({}, {}));
    EXPECT_EQ(t.heard.strokes, 8);
    EXPECT_NEAR(t.heard.mean_ms, 25.0, 1e-9);
    EXPECT_EQ(t.silent.strokes, 0);
}

TEST(GapTiming, DriftFromTheLastHeardBarThroughTheSilence) {
    const std::vector<SilentStretch> s = silent_drift(BARS, PLAN);
    ASSERT_EQ(s.size(), 2U);
    EXPECT_EQ(s[0].first_bar, 2);
    EXPECT_EQ(s[0].last_bar, 3);
    ASSERT_TRUE(s[0].drift_ms_per_bar);
    EXPECT_NEAR(*s[0].drift_ms_per_bar, 10.0, 1e-9);
    EXPECT_EQ(s[1].first_bar, 6);
    EXPECT_EQ(s[1].last_bar, 7);
    ASSERT_TRUE(s[1].drift_ms_per_bar);
    EXPECT_NEAR(*s[1].drift_ms_per_bar, -5.0, 1e-9);
}

TEST(GapTiming, NoDriftWithoutTwoBarsOfStrokes) {
    // A silent first bar has no heard bar before it; a rest has no strokes.
    const std::vector<SilentStretch> s =
        silent_drift({bar(12), BarFigures{}, BarFigures{}, bar(0)},
                     GapPlan({true, false, true, false}, GapSilences::both));
    ASSERT_EQ(s.size(), 2U);
    EXPECT_FALSE(s[0].drift_ms_per_bar);
    EXPECT_EQ(s[1].first_bar, 2);
    EXPECT_FALSE(s[1].drift_ms_per_bar);
}

} // namespace
} // namespace tarvelo::testing
