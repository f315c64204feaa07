// The hi-hat pedal: open or closed by its position, and "Learn pedal" whichever way it counts.
#include "trainer/kit/kit_pedal.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelo::testing {
namespace {

// Checks the two halves of pedal handling: PedalRange, which judges a position as open or closed,
// and PedalLearner, which works out such a range from a stream of positions. Learning starts with
// begin(), takes one position per feed(), and yields the range once the pedal has been pressed and
// let up again. Both must work whether closed is the high or the low end.
TEST(PedalRange, OpenOnceAQuarterOfTheWayUpFromTheClosedEnd) {
    struct Case {
        PedalRange range;
        int value;
        bool open;
    };
    // For {110, 10} the travel is 100 and a quarter of it 25. At 85 the pedal is exactly 25 from
    // the closed end and still closed; 84 is the first open position.
    const Case cases[] = {
        {USUAL_PEDAL, 127, false},  {USUAL_PEDAL, 96, false},   {USUAL_PEDAL, 95, true},
        {USUAL_PEDAL, 0, true},     {REVERSED_PEDAL, 0, false}, {REVERSED_PEDAL, 31, false},
        {REVERSED_PEDAL, 32, true}, {{110, 10}, 85, false},     {{110, 10}, 84, true},
        {{110, 10}, 127, false}, // beyond the learned closed end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.is_open(c.value), c.open)
            << c.range.closed << ".." << c.range.open << " at " << c.value;
    }
    EXPECT_TRUE(valid_pedal({127, 0}));
    // 24 steps are the shortest travel accepted; 23 are too few.
    EXPECT_TRUE(valid_pedal({30, 54}));
    EXPECT_FALSE(valid_pedal({30, 53}));
    EXPECT_FALSE(valid_pedal({128, 0}));
}

struct Learning {
    std::string name;
    std::optional<int> known; // the position before learning began
    std::vector<int> values;
    std::optional<PedalRange> learned; // after the last value, nothing before it
};

TEST(PedalLearner, PressFullyAndRelease) {
    const Learning cases[] = {
        {"the usual direction", 0, {0, 20, 60, 127, 127, 80, 30}, PedalRange{127, 0}},
        {"the other way, never reaching the ends", 120, {110, 60, 12, 9, 40, 100}, {{9, 120}}},
        {"no position known before", std::nullopt, {5, 60, 118, 60, 20}, {{118, 5}}},
        {"a release that settles below the start", 10, {90, 120, 4}, {{120, 4}}},
        {"jitter at rest is no press", 3, {0, 5, 2, 7, 1, 3}, std::nullopt},
        {"a press short of the travel", 0, {10, 23, 0}, std::nullopt},
        {"pressed but not let up yet", 0, {60, 127, 120, 40}, std::nullopt},
    };
    for (const Learning& c : cases) {
        SCOPED_TRACE(c.name);
        PedalLearner learner;
        // This 127 must leave no trace: the case without a known position still learns {118, 5}.
        EXPECT_FALSE(learner.feed(127)); // not learning
        learner.begin(c.known);
        std::optional<PedalRange> got;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            got = learner.feed(c.values[i]);
            if (i + 1 < c.values.size()) {
                // A range returned too early fails here. In the first case 80 is not yet a release
                // after 127, but 30 is.
                ASSERT_FALSE(got) << "after " << c.values[i];
            }
        }
        EXPECT_EQ(got, c.learned);
        // The learner ends by itself once it has a range and otherwise goes on waiting.
        EXPECT_EQ(learner.active(), !c.learned);
    }
}

} // namespace
} // namespace tarvelo::testing
