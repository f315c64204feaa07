// The calibration: the median offset of 16 strokes, the scatter rule that asks for a retry, and
// a run's strokes taken against the nearest click after the lead-in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "trainer/coach/calibration.h"

namespace tarvelo::testing {
namespace {

std::vector<double> sixteen(double (*at)(int)) {
    std::vector<double> v;
    for (int i = 0; i < CALIBRATION_STROKES; ++i) {
        v.push_back(at(i));
    }
    return v;
}

TEST(Calibration, TheMedianUnlessTheMiddleHalfScatters) {
    const struct {
        const char* name;
        std::vector<double> offsets;
        std::optional<int> ms;
        std::string text;
    } cases[] = {
        {"steady", sixteen([](int) { return 20.0; }), 20,
         "Your strokes arrive 20 ms late: correction 20 ms."},
        // An even count: halfway between the middle two.
        {"even count", sixteen([](int i) { return 1.0 + i; }), 9,
         "Your strokes arrive 9 ms late: correction 9 ms."},
        {"early", sixteen([](int i) { return -30.0 + i % 3; }), -29,
         "Your strokes arrive 29 ms early: correction -29 ms."},
        {"on time", sixteen([](int i) { return i % 2 == 0 ? -1.0 : 1.0; }), 0,
         "Your strokes arrive on time: correction 0 ms."},
        // Quartiles at 3.75 and 11.25 of 0..15: a middle half of exactly 30 ms is trusted.
        {"at the limit", sixteen([](int i) { return 4.0 * i; }), 30,
         "Your strokes arrive 30 ms late: correction 30 ms."},
        {"just over", sixteen([](int i) { return 4.01 * i; }), std::nullopt,
         "The strokes scattered too much to trust (30 ms between the middle half): try again."},
        {"too few", std::vector<double>(15, 20.0), std::nullopt,
         "Only 15 of 16 strokes came: try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CalibrationOutcome out = calibration_outcome(c.offsets);
        EXPECT_EQ(out.correction_ms, c.ms);
        EXPECT_EQ(out.text, c.text);
    }
}

TEST(Calibration, ARunTakesStrokesAfterTheLeadInAgainstTheNearestClick) {
    CalibrationRun run(10.0);
    ASSERT_EQ(
        run.clicks().size(),
        static_cast<std::size_t>(CALIBRATION_LEAD_IN + CALIBRATION_STROKES + CALIBRATION_SPARE));
    const double first_counted = run.clicks()[CALIBRATION_LEAD_IN];
    run.stroke(first_counted - CALIBRATION_BEAT_S); // in the lead-in
    EXPECT_EQ(run.strokes(), 0);
    for (int i = 0; i < CALIBRATION_STROKES; ++i) {
        // A stroke early for one click is taken against it, not against the click before.
        run.stroke(first_counted + CALIBRATION_BEAT_S * i + (i % 2 == 0 ? 0.015 : -0.005));
    }
    ASSERT_TRUE(run.outcome());
    EXPECT_EQ(run.outcome()->correction_ms, 5);
    run.stroke(first_counted + 0.5); // after the outcome
    EXPECT_EQ(run.strokes(), CALIBRATION_STROKES);
    EXPECT_FALSE(run.beat_lit(first_counted + CALIBRATION_BEAT_S * 17));

    // Nobody strikes: once the clicks are over, the run asks for a retry.
    CalibrationRun idle(0.0);
    EXPECT_TRUE(idle.beat_lit(idle.clicks()[3] + 0.05));
    EXPECT_FALSE(idle.beat_lit(idle.clicks()[3] + 0.2));
    idle.at(idle.clicks().back());
    EXPECT_FALSE(idle.outcome());
    idle.at(idle.clicks().back() + CALIBRATION_BEAT_S);
    ASSERT_TRUE(idle.outcome());
    EXPECT_EQ(idle.outcome()->text, "Only 0 of 16 strokes came: try again.");
}

} // namespace
} // namespace tarvelo::testing
