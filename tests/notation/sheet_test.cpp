// The score laid out as systems on pages, and where the play position stands on them.
#include <gtest/gtest.h>

#include "tests/notation/groove.h"
#include "trainer/notation/sheet.h"

namespace {

using namespace tarvelo::notation;
using tarvelo::testing::rock_beat;

constexpr int W = 1000;
constexpr int H = 600;

TEST(LayOutSheet, SystemsFillTheWidthAndPagesHoldWhatFits) {
    const Sheet sheet = lay_out_sheet(build_score(rock_beat(40, 4)), W, H);
    const SheetStyle& style = sheet.style;
    ASSERT_EQ(sheet.measures.size(), 40u);
    ASSERT_GT(sheet.systems.size(), 4u);
    const double pitch = (ROOM_ABOVE + STAFF_SPACES + ROOM_BELOW) * style.space;
    EXPECT_EQ(sheet.systems_per_page, static_cast<int>((H - style.top - style.bottom) / pitch));
    std::size_t next = 0;
    for (std::size_t i = 0; i < sheet.systems.size(); ++i) {
        SCOPED_TRACE(i);
        const SheetSystem& s = sheet.systems[i];
        EXPECT_EQ(s.first, next);
        EXPECT_GT(s.last, s.first);
        next = s.last;
        EXPECT_EQ(s.page, static_cast<int>(i) / sheet.systems_per_page);
        // Slots on the page from the top, the same on every page.
        EXPECT_DOUBLE_EQ(s.top_line, style.top + ROOM_ABOVE * style.space +
                                         static_cast<int>(i % sheet.systems_per_page) * pitch);
        EXPECT_LE(s.x1, W - style.margin + 1e-9);
        if (s.last < sheet.measures.size()) {
            EXPECT_NEAR(s.x1, W - style.margin, 1e-6); // stretched to the right edge
        }
        for (std::size_t m = s.first; m < s.last; ++m) {
            const SheetMeasure& sm = sheet.measures[m];
            EXPECT_EQ(sheet.system_of(m), i);
            if (m > s.first) {
                EXPECT_DOUBLE_EQ(sm.x0, sheet.measures[m - 1].x1);
            }
            ASSERT_EQ(sm.beat_x.size(), 5u);
            EXPECT_TRUE(std::is_sorted(sm.beat_x.begin(), sm.beat_x.end()));
            EXPECT_GT(sm.beat_x.front(), sm.x0);
            EXPECT_LT(sm.beat_x.back(), sm.x1);
        }
    }
    EXPECT_EQ(next, sheet.measures.size());
    EXPECT_EQ(sheet.pages, sheet.systems.back().page + 1);
    // A bar of sixteenths needs more room than a bar of eighths on the same system.
    const SheetSystem& first = sheet.systems.front();
    ASSERT_GE(first.last, 4u);
    const auto width = [&](std::size_t m) {
        return sheet.measures[m].beat_x.back() - sheet.measures[m].beat_x.front();
    };
    EXPECT_GT(width(3), width(1) * 1.05);
    // A note sits at its share of the beat: the and of beat 2 halfway between its beats.
    const auto& beats = sheet.measures[1].beat_x;
    EXPECT_DOUBLE_EQ(sheet.x_of(1, DIVISIONS + DIVISIONS / 2), (beats[1] + beats[2]) / 2.0);
}

TEST(LayOutSheet, ATinyPageStillHoldsASystemAndASystemAMeasure) {
    const Sheet sheet = lay_out_sheet(build_score(rock_beat(3, 1)), 120, 40);
    EXPECT_EQ(sheet.systems_per_page, 1);
    ASSERT_EQ(sheet.systems.size(), 3u);
    EXPECT_EQ(sheet.pages, 3);
    for (const SheetSystem& s : sheet.systems) {
        EXPECT_EQ(s.last - s.first, 1u);
    }
}

// The page turns when the play position reaches the first measure of the next page; before
// the song the first page shows, after it the last.
TEST(LayOutSheet, ThePageFollowsThePlayPosition) {
    const Sheet sheet = lay_out_sheet(build_score(rock_beat(40)), W, H);
    ASSERT_GE(sheet.pages, 2);
    const SheetSystem* page2 = nullptr;
    for (const SheetSystem& s : sheet.systems) {
        if (s.page == 1) {
            page2 = &s;
            break;
        }
    }
    ASSERT_NE(page2, nullptr);
    const double turn = sheet.score.measures[page2->first].beat_times.front();
    EXPECT_NEAR(turn, 2.0 * static_cast<double>(page2->first), 1e-9); // a bar every 2 s
    struct Case {
        double t;
        int page;
    };
    for (const Case c : {Case{-3.0, 0}, Case{0.0, 0}, Case{turn - 0.001, 0}, Case{turn, 1},
                         Case{turn + 0.5, 1}, Case{1e6, sheet.pages - 1}}) {
        EXPECT_EQ(page_at(sheet, c.t), c.page) << c.t;
    }
    // Within a measure the place moves with the beats: the middle of beat 3 of measure 5.
    const SheetPlace place = place_at(sheet, 4 * 2.0 + 1.25);
    EXPECT_EQ(place.measure, 4u);
    EXPECT_DOUBLE_EQ(place.division, 2.5 * DIVISIONS);
    EXPECT_EQ(place_at(sheet, -1.0).measure, 0u);
    EXPECT_DOUBLE_EQ(place_at(sheet, -1.0).division, 0.0);
    const SheetPlace end = place_at(sheet, 1e6);
    EXPECT_EQ(end.measure, sheet.measures.size() - 1);
    EXPECT_DOUBLE_EQ(end.division, 4.0 * DIVISIONS);
}

} // namespace
