// A pad's dynamics bands: the defaults, a calibration from a few strikes, and a stroke's
// played dynamics through its lane's bands.
#include "trainer/kit/kit_dynamics.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/kit/kit_map.h"

namespace tarvelo::testing {
namespace {

// Pins both edges of each band: a velocity equal to a threshold belongs to the louder side, so 63
// is a ghost note and 64 normal, 111 normal and 112 an accent.
TEST(DynamicsBands, VelocitiesAroundTheThresholds) {
    struct Case {
        DynamicsBands bands;
        int velocity;
        Dynamics played;
    };
    // The last two pairs are the extremes. With {1, 128} each velocity from 1 to 127 is normal,
    // since none reaches 128; with {50, 50} the normal band is empty and 49 steps straight to 50,
    // an accent.
    const Case cases[] = {
        {GENERAL_MIDI_BANDS, 1, Dynamics::ghost},
        {GENERAL_MIDI_BANDS, 63, Dynamics::ghost},
        {GENERAL_MIDI_BANDS, 64, Dynamics::normal},
        {GENERAL_MIDI_BANDS, 111, Dynamics::normal},
        {GENERAL_MIDI_BANDS, 112, Dynamics::accent},
        {GENERAL_MIDI_BANDS, 127, Dynamics::accent},
        {{1, 128}, 1, Dynamics::normal},
        {{1, 128}, 127, Dynamics::normal},
        {{50, 50}, 49, Dynamics::ghost},
        {{50, 50}, 50, Dynamics::accent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dynamics_in(c.bands, c.velocity), c.played)
            << c.bands.normal_from << "/" << c.bands.accent_from << " at " << c.velocity;
    }
    // The rejected pairs each break one rule: normal_from is at least 1, accent_from is not below
    // normal_from, and accent_from is at most 128.
    EXPECT_TRUE(valid_bands(GENERAL_MIDI_BANDS));
    EXPECT_FALSE(valid_bands({0, 100}));
    EXPECT_FALSE(valid_bands({80, 70}));
    EXPECT_FALSE(valid_bands({80, 129}));
}

TEST(DynamicsBands, ACalibrationSetsTheBandsHalfwayBetweenTheGroupsMedians) {
    struct Case {
        std::string name;
        std::vector<int> soft, normal, hard;
        std::optional<DynamicsBands> bands;
    };
    // A midpoint itself counts as normal, so the two thresholds round differently. Medians 40, 80
    // and 100 have midpoints 60 and 90: normal starts at 60, but accent only at 91. Midpoints 60.5
    // and 90.5 give 61 and 91. Medians that do not rise strictly from soft to hard give no bands.
    const Case cases[] = {
        {"medians 25, 75, 115", {20, 25, 30}, {70, 75, 80}, {110, 115, 120}, {{50, 96}}},
        {"a stray strike in each group",
         {20, 25, 95},
         {12, 75, 80},
         {115, 40, 115, 110, 120},
         {{50, 96}}},
        {"halfway exactly counts as normal", {40}, {80}, {100}, {{60, 91}}},
        {"halfway between whole numbers", {41, 41}, {80, 80}, {101, 101}, {{61, 91}}},
        {"even groups take the middle pair's mean", {20, 30}, {70, 80}, {110, 120}, {{50, 96}}},
        {"a pad that reaches the top", {10, 12, 11}, {100, 101, 99}, {127, 127}, {{56, 114}}},
        {"an empty group", {}, {70}, {110}, std::nullopt},
        {"soft no softer than normal", {70, 72}, {70, 71}, {110}, std::nullopt},
        {"hard no harder than normal", {20}, {90}, {90}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bands = bands_from_calibration(c.soft, c.normal, c.hard);
        EXPECT_EQ(bands, c.bands);
        if (bands) {
            EXPECT_TRUE(valid_bands(*bands));
        }
    }
}

TEST(DynamicsBands, TheCalibrationStepAsksForEachGroupInTurn) {
    DynamicsCalibration step(3);
    const std::pair<DynamicsCalibration::Group, std::vector<int>> groups[] = {
        {DynamicsCalibration::Group::soft, {22, 30, 26}},
        {DynamicsCalibration::Group::normal, {70, 118, 74}}, // one strike came out hard
        {DynamicsCalibration::Group::hard, {120, 116, 124}},
    };
    for (const auto& [group, velocities] : groups) {
        // The state is read before each strike, so the count runs 3, 2, 1 and the third strike
        // alone moves the step to the next group.
        for (std::size_t i = 0; i < velocities.size(); ++i) {
            EXPECT_EQ(step.group(), group);
            EXPECT_EQ(step.strikes_left(), 3 - static_cast<int>(i));
            EXPECT_FALSE(step.bands());
            step.strike(velocities[i]);
        }
    }
    EXPECT_EQ(step.group(), DynamicsCalibration::Group::complete);
    EXPECT_EQ(step.strikes_left(), 0);
    // A strike after completion must change nothing. The medians 26, 74 and 120 give 50 and 98; a
    // 1 added to the hard group would pull its median to 118 and the accent threshold to 97.
    step.strike(1);
    EXPECT_EQ(step.bands(), (DynamicsBands{50, 98}));
}

// The same two velocities go to both lanes, so a mix-up of lanes or a change leaking into the
// defaults would fail here.
TEST(DynamicsBands, EachLanePlaysThroughItsOwnPad) {
    KitMap kit;
    kit.rules(1).bands = DynamicsBands{30, 70}; // a snare pad that reads soft
    EXPECT_EQ(played_dynamics(kit, 1, 40), Dynamics::normal);
    EXPECT_EQ(played_dynamics(kit, 1, 80), Dynamics::accent);
    EXPECT_EQ(played_dynamics(kit, 0, 40), Dynamics::ghost); // the kick keeps the defaults
    EXPECT_EQ(played_dynamics(kit, 0, 80), Dynamics::normal);
}

} // namespace
} // namespace tarvelo::testing
