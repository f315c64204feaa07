// Repaint, lane muting by click, view choice and lane icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/display/display_helpers.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

struct LaneMuteTest : ::testing::Test {
    Harness h;
    App& app = h.start();
    RecordingCanvas& canvas = h.host.canvas_;
};

TEST_F(LaneMuteTest, ClickTogglesTheFirstLaneWhoseRegionHoldsThePoint) {
    app.repaint();
    const int clears = canvas.clears;
    app.click_canvas(500, 84); // top edge of the snare strip
    EXPECT_EQ(app.fields().status_var.get(), "Snare: mute");
    EXPECT_EQ(app.song().muted_notes, (std::set<int>{38}));
    EXPECT_EQ(canvas.clears, clears + 1);
    EXPECT_EQ(canvas.items[2].fill, "#020617"); // repainted with the lane dark

    app.click_canvas(960, 120); // bottom right corner of the same strip
    EXPECT_EQ(app.fields().status_var.get(), "Snare: unmute");
    EXPECT_TRUE(app.song().muted_notes.empty());

    // Between two strips, or left of them: nothing happens, not even a repaint.
    app.click_canvas(500, 80);
    app.click_canvas(39, 58);
    EXPECT_EQ(app.fields().status_var.get(), "Snare: unmute");
    EXPECT_TRUE(app.song().muted_notes.empty());
    EXPECT_EQ(canvas.clears, clears + 2);
}

TEST_F(LaneMuteTest, ClicksDoNothingBeforeTheFirstRepaint) {
    ASSERT_TRUE(app.display().lane_hit_regions.empty());
    const std::string status = app.fields().status_var.get();
    app.click_canvas(500, 58);
    EXPECT_TRUE(app.song().muted_notes.empty());
    EXPECT_EQ(app.fields().status_var.get(), status);
}

TEST_F(LaneMuteTest, InThePerspectiveOverlapTheLowerLaneWins) {
    app.choose_view("Perspective");
    // Lane 0 reaches x 118, lane 1 starts at 115.
    app.click_canvas(116, 520);
    EXPECT_EQ(app.fields().status_var.get(), "Kick: mute");
    app.click_canvas(119, 600);
    EXPECT_EQ(app.fields().status_var.get(), "Snare: mute");
    EXPECT_EQ(app.song().muted_notes, (std::set<int>({36, 38})));
    app.click_canvas(500, 459); // above the regions
    EXPECT_EQ(app.song().muted_notes.size(), 2u);
}

TEST_F(LaneMuteTest, SmallCanvasIsBlankButClicksUseTheLastRegions) {
    h.load_notes({{0.1, 36}});
    app.repaint();
    for (const auto& [w, hh] : std::vector<std::pair<int, int>>{{1000, 99}, {99, 600}}) {
        canvas.w = w;
        canvas.h = hh;
        app.repaint();
        EXPECT_TRUE(canvas.items.empty());
        EXPECT_EQ(app.display().lane_hit_regions.at(1), (LaneRect{40, 84, 960, 120}));
    }
    const int clears = canvas.clears;
    app.click_canvas(500, 100);
    EXPECT_EQ(app.fields().status_var.get(), "Snare: mute");
    EXPECT_EQ(canvas.clears, clears + 1);
    EXPECT_TRUE(canvas.items.empty());
}

TEST_F(LaneMuteTest, ViewModeChoosesTheView) {
    for (const auto& [mode, hit_y] : std::vector<std::pair<std::string, double>>{
             {"Perspective", 470}, {"Horizontal", 32}, {"perspective", 32}, {"", 32}}) {
        app.choose_view(mode);
        const auto lines = canvas.of_kind("line");
        ASSERT_FALSE(lines.empty());
        const CanvasItem& hit = hit_y == 470 ? lines[2] : lines[0];
        EXPECT_EQ(hit.y0, hit_y) << mode;
        EXPECT_EQ(hit.fill, "#3b82f6");
    }
}

TEST_F(LaneMuteTest, ViewChangeIsSavedBeforeTheRepaint) {
    app.choose_view("Perspective");
    EXPECT_NE(h.read_settings().find("\"view_mode\": \"Perspective\""), std::string::npos);
}

// A real PNG file for the icon folder.
void put_icon(const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    fs::copy_file(fs::path(TARVELO_FIXTURES_DIR) / "display" / "red_3x2.png", dir / name,
                  fs::copy_options::overwrite_existing);
}

struct IconTest : ::testing::Test {
    Harness h;
    RecordingCanvas& canvas = h.host.canvas_;
};

TEST_F(IconTest, OnlyLanesWithALoadableIconShowAnImage) {
    const fs::path icon_dir = h.dir.dirs().icon_dir;
    put_icon(icon_dir, "36.png");
    std::ofstream(icon_dir / "38.png") << "not a picture";
    fs::create_directories(icon_dir / "42.png"); // a folder, not a file
    App& app = h.start();
    ASSERT_EQ(app.display().icons.size(), 1u);
    ASSERT_TRUE(app.display().icons.count(36));

    app.repaint();
    auto images = canvas.of_kind("image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].image, app.display().icons.at(36).get());
    EXPECT_EQ(images[0].x0, 20);
    EXPECT_EQ(images[0].y0, 58);
    EXPECT_EQ(canvas.items[1].kind, "image");
    EXPECT_EQ(canvas.of_kind("text").size(), 11u);

    app.choose_view("Perspective");
    images = canvas.of_kind("image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0].x0, 78.33, 0.005);
    EXPECT_EQ(images[0].y0, 502);
    EXPECT_EQ(canvas.of_kind("text").size(), 11u);

    // Every song load reads the folder anew.
    fs::remove(icon_dir / "36.png");
    put_icon(icon_dir, "44.png");
    h.load_notes({{1.0, 36}});
    ASSERT_EQ(app.display().icons.size(), 1u);
    EXPECT_TRUE(app.display().icons.count(44));
}

TEST_F(IconTest, WithoutAnIconFolderEveryLaneShowsItsLabel) {
    const fs::path icon_dir = h.dir.dirs().icon_dir;
    put_icon(icon_dir, "36.png");
    App& app = h.start();
    ASSERT_EQ(app.display().icons.size(), 1u);
    fs::remove_all(icon_dir);
    h.load_notes({{1.0, 36}}); // the icons are read again
    EXPECT_TRUE(app.display().icons.empty());
    app.repaint();
    EXPECT_EQ(canvas.of_kind("text").size(), 12u);
    EXPECT_TRUE(canvas.of_kind("image").empty());
}

} // namespace
} // namespace tarvelo::testing
