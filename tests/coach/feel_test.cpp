// Groove feel per lane: a steady push or lay-back told apart from scatter by the stated rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "trainer/coach/feel.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 0;
constexpr int SNARE = 1;

TEST(Feel, TextsByTheRule) {
    const struct {
        ErrorFigures f;
        std::optional<std::string> text;
    } cases[] = {
        {{16, 12.0, 3.0}, "lays back 12 ms, steady"},
        {{16, -9.0, 4.0}, "pushes 9 ms, steady"},
        {{16, 8.0, 10.0}, "lays back 8 ms, steady"},   // both limits met exactly
        {{16, 30.0, 18.0}, "lays back 30 ms, steady"}, // 0.6 x 30: a large offset steadies
        {{16, 40.0, 22.0}, "lays back 40 ms, steady"}, // a spread over 20 ms, but within 0.6 x 40
        {{16, 30.0, 19.0}, "lays back 30 ms"},         // the offset stands, not steadily
        {{16, -15.0, 15.0}, "pushes 15 ms"},
        {{16, 2.0, 25.0}, "scattered \u00b125 ms"},
        {{16, -12.0, 25.4}, "scattered \u00b125 ms"}, // the offset drowns in the scatter
        {{16, 7.9, 2.0}, "on the beat"},
        {{16, 4.0, 20.0}, "on the beat"},
        {{16, 0.0, 0.0}, "on the beat"},
        {{7, 12.0, 3.0}, std::nullopt}, // too few strokes to tell
        {{0, 0.0, 0.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.f.mean_ms) + " / " + std::to_string(c.f.spread_ms));
        EXPECT_EQ(feel_text(c.f), c.text);
    }
}

TEST(Feel, LaneTextsFromSignedErrors) {
    // Steadily 10-14 ms late against strokes all over the place.
    const std::vector<double> lay_back = {10, 14, 10, 14, 10, 14, 10, 14};
    const std::vector<double> scatter = {-25, 25, -25, 25, -25, 25, -25, 25};
    const ErrorFigures steady = error_figures(lay_back);
    EXPECT_EQ(steady.strokes, 8);
    EXPECT_DOUBLE_EQ(steady.mean_ms, 12.0);
    EXPECT_DOUBLE_EQ(steady.spread_ms, 2.0);
    EXPECT_EQ(lane_feel_text(SNARE, steady), "Snare: lays back 12 ms, steady");
    EXPECT_EQ(lane_feel_text(SNARE, error_figures(scatter)), "Snare: scattered \u00b125 ms");
    EXPECT_EQ(lane_feel_text(KICK, error_figures(scatter)), "Kick: scattered \u00b125 ms");
    EXPECT_EQ(lane_feel_text(12, steady), std::nullopt);
    EXPECT_EQ(lane_feel_text(-1, steady), std::nullopt);
    EXPECT_EQ(error_figures({}).strokes, 0);
}

} // namespace
} // namespace tarvelo::testing
