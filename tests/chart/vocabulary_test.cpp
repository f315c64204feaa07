#include <gtest/gtest.h>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {
namespace {

TEST(Vocabulary, FoldingAndLanes) {
    struct Case {
        int note, folded, lane;
    };
    const Case cases[] = {
        {36, 36, 0},  {35, 36, 0}, {40, 38, 1},    {37, 38, 1},  {39, 38, 1},  {50, 48, 2},
        {47, 45, 3},  {43, 43, 4}, {41, 41, 5},    {55, 49, 6},  {58, 49, 6},  {51, 51, 7},
        {53, 53, 8},  {22, 42, 9}, {54, 42, 9},    {26, 46, 10}, {44, 44, 11}, {57, 57, -1},
        {59, 59, -1}, {0, 0, -1},  {127, 127, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_note(c.note), c.folded) << c.note;
        EXPECT_EQ(lane_of(fold_note(c.note)), c.lane) << c.note;
    }
    // Every fold target is a lane note, so folding once is enough.
    for (const auto& [from, to] : NOTE_REMAP) {
        EXPECT_TRUE(is_lane_note(to)) << from;
    }
}

TEST(Vocabulary, LabelsAndColoursCoverEveryLaneAndThreeExtraNotes) {
    ASSERT_EQ(NOTE_LABELS.size(), 15u);
    ASSERT_EQ(LANE_COLORS.size(), 15u);
    for (std::size_t i = 0; i < NOTE_LABELS.size(); ++i) {
        EXPECT_EQ(NOTE_LABELS[i].first, LANE_COLORS[i].first);
    }
    for (int note : LANE_ORDER) {
        EXPECT_NE(note_label(note), std::to_string(note));
    }
    EXPECT_EQ(note_label(44), "HH Pedal");
    EXPECT_EQ(note_label(40), "Snare Rim");

    LaneColors colors;
    EXPECT_EQ(colors.get(36), "#f97316");
    EXPECT_EQ(colors.get(59), "#6366f1");
    EXPECT_FALSE(colors.get(35).has_value());
    colors.set(36, "#000000");
    colors.set(60, "#111111");
    EXPECT_EQ(colors.entries().front(), std::make_pair(36, std::string("#000000")));
    EXPECT_EQ(colors.entries().back(), std::make_pair(60, std::string("#111111")));
    EXPECT_EQ(LANE_COLORS[0].second, "#f97316"); // the constant table is untouched
}

TEST(Vocabulary, Keys) {
    EXPECT_EQ(key_note('b'), 36);
    EXPECT_EQ(key_note('r'), 51);
    EXPECT_EQ(key_note('z'), 45);
    EXPECT_FALSE(key_note('x').has_value());
    EXPECT_FALSE(key_note('B').has_value()); // callers lower-case first
}

} // namespace
} // namespace tarvelo
