// The gap click: which bars fall silent in a repeating pattern or by a seeded random choice,
// and what is heard in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "trainer/coach/gap_click.h"

namespace tarvelo::testing {
namespace {

// "x" for a silent bar, "." for a heard one.
std::string bars_text(const std::vector<bool>& silent) {
    std::string s;
    for (const bool b : silent) {
        s += b ? 'x' : '.';
    }
    return s;
}

TEST(GapClick, PatternOfBarsOnAndOff) {
    struct Case {
        long bars;
        int on, off;
        std::string expected;
    };
    const Case cases[] = {
        {8, 2, 2, "..xx..xx"}, {9, 3, 1, "...x...x."}, {5, 1, 3, ".xxx."}, {4, 0, 2, "...."},
        {4, 2, 0, "...."},     {0, 2, 2, ""},          {-3, 2, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + " on, " + std::to_string(c.off) + " off");
        EXPECT_EQ(bars_text(pattern_silent_bars(c.bars, c.on, c.off)), c.expected);
    }
}

TEST(GapClick, WhatIsHeardInASilentBar) {
    const std::vector<bool> silent = {false, true};
    const struct {
        GapSilences silences;
        Audible in_silent_bar;
    } cases[] = {
        {GapSilences::click, {false, true}},
        {GapSilences::song, {true, false}},
        {GapSilences::both, {false, false}},
    };
    for (const auto& c : cases) {
        const GapPlan plan(silent, c.silences);
        EXPECT_EQ(plan.audible(1), c.in_silent_bar);
        EXPECT_EQ(plan.audible(0), Audible{});
        // Before the song (a count-in) and past its last bar everything sounds.
        EXPECT_EQ(plan.audible(-1), Audible{});
        EXPECT_EQ(plan.audible(2), Audible{});
    }
}

TEST(GapClick, RandomChoiceRepeatsWithItsSeed) {
    std::mt19937 a(7);
    std::mt19937 b(7);
    std::mt19937 c(8);
    const auto first = random_silent_bars(64, 0.5, 2, 4, a);
    EXPECT_EQ(first, random_silent_bars(64, 0.5, 2, 4, b));
    EXPECT_NE(first, random_silent_bars(64, 0.5, 2, 4, c));
    // The draw is the generator's standard output, so a seed gives these bars everywhere.
    EXPECT_EQ(bars_text({first.begin(), first.begin() + 16}), "...xx..x.x.x.xxx");
}

TEST(GapClick, RandomChoiceKeepsLeadInAndLongestSilence) {
    std::mt19937 rng(1234);
    const auto silent = random_silent_bars(2000, 0.8, 4, 3, rng);
    EXPECT_EQ(bars_text({silent.begin(), silent.begin() + 4}), "....");
    int run = 0;
    int longest = 0;
    for (const bool s : silent) {
        run = s ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, 3);

    std::mt19937 all(1);
    EXPECT_EQ(bars_text(random_silent_bars(9, 1.0, 1, 2, all)), ".xx.xx.xx");
    std::mt19937 none(1);
    EXPECT_EQ(bars_text(random_silent_bars(9, 0.0, 0, 9, none)), ".........");
}

TEST(GapClick, RandomShareOfSilentBars) {
    std::mt19937 rng(99);
    const auto silent = random_silent_bars(4000, 0.3, 0, 4000, rng);
    const auto count = std::count(silent.begin(), silent.end(), true);
    EXPECT_NEAR(static_cast<double>(count) / 4000.0, 0.3, 0.03);
}

} // namespace
} // namespace tarvelo::testing
