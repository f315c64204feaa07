// Weak spots: bars ranked by how they went over several play-throughs, adjacent weak bars
// merged into spans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trainer/coach/weak_spots.h"

namespace tarvelo::testing {
namespace {

BarFigures clean(int notes = 4) {
    return {notes, 0, 0, 0.0, 0.0};
}
BarFigures missed(int notes, int misses) {
    return {notes, misses, 0, 0.0, 0.0};
}
BarFigures loose(int notes, double mean_ms, double spread_ms) {
    return {notes, 0, 0, mean_ms, spread_ms};
}
const BarFigures REST{};

struct WeakCase {
    std::string name;
    std::vector<BarRecord> runs;
    std::vector<WeakSpot> expected;
};

class WeakSpotTable : public ::testing::TestWithParam<WeakCase> {};

TEST_P(WeakSpotTable, SpotsRankedWorstFirst) {
    const WeakCase& c = GetParam();
    const std::vector<WeakSpot> spots = weak_spots(c.runs);
    ASSERT_EQ(spots.size(), c.expected.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE("spot " + std::to_string(i));
        EXPECT_EQ(spots[i].first_bar, c.expected[i].first_bar);
        EXPECT_EQ(spots[i].last_bar, c.expected[i].last_bar);
        EXPECT_NEAR(spots[i].badness, c.expected[i].badness, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, WeakSpotTable,
    ::testing::Values(
        // Bars 2 and 3 went wrong in different play-throughs and merge; bar 5 was loose in
        // both and ranks first.
        WeakCase{"AdjacentBarsMergeAndRank",
                 {{clean(), clean(), missed(4, 2), missed(4, 4), clean(), loose(4, 30, 30)},
                  {clean(), clean(), missed(4, 2), clean(), clean(), loose(4, -30, 30)}},
                 {{5, 5, 0.6}, {2, 3, 0.5}}},
        // A rest between two bad bars ends the spot; equal spots keep song order.
        WeakCase{"RestEndsASpot", {{missed(4, 4), REST, missed(2, 2)}}, {{0, 0, 1.0}, {2, 2, 1.0}}},
        // A play-through stopped early counts only for the bars it reached.
        WeakCase{"ShortPlayThroughCountsWhereItReached",
                 {{clean(), clean(), missed(4, 4)}, {clean(), clean()}},
                 {{2, 2, 1.0}}},
        // Unplayed notes weigh as misses do; an early lean as much as a late one.
        WeakCase{"UnplayedAndEarlyCount",
                 {{clean(), BarFigures{4, 0, 2, 0.0, 0.0}, clean(), loose(8, -20, 20)}},
                 {{1, 1, 0.5}, {3, 3, 0.4}}},
        // At the limit a bar is weak; just under it, not.
        WeakCase{
            "Threshold", {{missed(5, 2), clean(), BarFigures{5, 1, 0, 10.0, 9.0}}}, {{0, 0, 0.4}}},
        WeakCase{"AllClean", {{clean(), clean()}, {clean(), clean()}}, {}},
        WeakCase{"NoPlayThroughs", {}, {}}),
    [](const auto& p) { return p.param.name; });

TEST(WeakSpots, BadnessPerBar) {
    const std::vector<BarRecord> runs = {{missed(4, 1), REST, loose(4, 10, 5)}, {missed(4, 3)}};
    const auto badness = bar_badness(runs);
    ASSERT_EQ(badness.size(), 3U);
    ASSERT_TRUE(badness[0]);
    EXPECT_NEAR(*badness[0], 0.5, 1e-9);
    EXPECT_FALSE(badness[1]); // nobody passed a note of it
    ASSERT_TRUE(badness[2]);
    EXPECT_NEAR(*badness[2], 0.15, 1e-9);
}

} // namespace
} // namespace tarvelo::testing
