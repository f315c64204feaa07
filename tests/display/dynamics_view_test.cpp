// "Show dynamics" on the two highway views: ghost notes smaller, accents ringed, strokes too
// soft or too loud marked; with the switch off, the very picture the views draw without it.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "tests/display/display_helpers.h"
#include "trainer/display/highway.h"
#include "trainer/display/views.h"

namespace tarvelo::testing {
namespace {

const std::string UP = "\xE2\x96\xB2";
const std::string DOWN = "\xE2\x96\xBC";

auto fields(const CanvasItem& it) {
    return std::tie(it.kind, it.x0, it.y0, it.x1, it.y1, it.fill, it.outline, it.width, it.text,
                    it.anchor, it.image);
}

bool same_picture(const std::vector<CanvasItem>& a, const std::vector<CanvasItem>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const CanvasItem& x, const CanvasItem& y) { return fields(x) == fields(y); });
}

struct DynamicsView : ::testing::TestWithParam<std::string> {
    // A ghost note struck too loud, a normal note not yet struck, an accent struck too soft and
    // a normal note struck right, all on the kick lane and on screen at time 0.
    MidiChart chart = make_chart({make_note(0.2, 0), make_note(0.6, 0),
                                  make_note(1.0, 0, 0, "Good"), make_note(1.4, 0, 0, "Perfect")});
    SongDynamics dynamics{{Dynamics::ghost, Dynamics::normal, Dynamics::accent, Dynamics::normal},
                          true};
    std::vector<std::optional<DynamicsVerdict>> verdicts{
        DynamicsVerdict::too_loud, std::nullopt, DynamicsVerdict::too_soft, DynamicsVerdict::right};
    LaneColors colors;
    std::set<int> none;
    LaneIcons icons;

    std::vector<CanvasItem> draw(bool show, bool with_dynamics) {
        RecordingCanvas canvas;
        Scene scene{&chart, 0.0, canvas.w, canvas.h, colors, none, none, icons};
        scene.show_dynamics = show;
        if (with_dynamics) {
            scene.dynamics = &dynamics;
            scene.verdicts = &verdicts;
        }
        repaint_highway(canvas, scene, GetParam());
        return canvas.items;
    }
    static std::vector<CanvasItem> of_kind(const std::vector<CanvasItem>& items,
                                           const std::string& kind) {
        std::vector<CanvasItem> out;
        std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                     [&](const CanvasItem& it) { return it.kind == kind; });
        return out;
    }
    static std::vector<CanvasItem> discs(const std::vector<CanvasItem>& items) {
        std::vector<CanvasItem> out;
        for (const CanvasItem& it : of_kind(items, "oval")) {
            if (!it.fill.empty()) {
                out.push_back(it);
            }
        }
        return out;
    }
    static double radius(const CanvasItem& oval) { return (oval.x1 - oval.x0) / 2.0; }
    static double cy(const CanvasItem& it) { return (it.y0 + it.y1) / 2.0; }
};

TEST_P(DynamicsView, SwitchedOffThePictureIsTheOneWithoutDynamics) {
    const auto plain = draw(false, false);
    EXPECT_TRUE(same_picture(draw(false, true), plain));
    // Switched on without a song's dynamics, nothing changes either.
    EXPECT_TRUE(same_picture(draw(true, false), plain));
}

TEST_P(DynamicsView, SwitchedOnGhostsAreSmallerAccentsRingedAndVerdictsMarked) {
    const auto plain = draw(false, false);
    const auto shown = draw(true, true);
    const auto before = discs(plain);
    const auto after = discs(shown);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_DOUBLE_EQ(radius(after[0]), radius(before[0]) * views::GHOST_SCALE);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(radius(after[i]), radius(before[i])) << i;
    }

    std::vector<CanvasItem> rings;
    for (const CanvasItem& it : of_kind(shown, "oval")) {
        if (it.outline == views::ACCENT_RING) {
            rings.push_back(it);
        }
    }
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_DOUBLE_EQ(cy(rings[0]), cy(after[2]));
    EXPECT_GT(radius(rings[0]), radius(after[2]));

    std::vector<CanvasItem> marks;
    for (const CanvasItem& it : of_kind(shown, "text")) {
        if (it.fill == views::VERDICT_MARK) {
            marks.push_back(it);
        }
    }
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].text, UP); // the ghost struck too loud: above its disc
    EXPECT_LT(marks[0].y0, after[0].y0);
    EXPECT_EQ(marks[1].text, DOWN); // the accent struck too soft: below its disc
    EXPECT_GT(marks[1].y0, after[2].y1);
}

INSTANTIATE_TEST_SUITE_P(BothViews, DynamicsView, ::testing::Values("Horizontal", "Perspective"));

} // namespace
} // namespace tarvelo::testing
