// The Qt canvas: it paints what the views drew, reports resizes and left presses, and loads PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "trainer/display/qt_image.h"
#include "trainer/gui/canvas_widget.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
    return fs::path(TARVELO_FIXTURES_DIR) / "display" / name;
}

struct CanvasWidgetTest : ::testing::Test {
    CanvasWidget canvas;
};

TEST_F(CanvasWidgetTest, PaintsItsItemsOverTheBackground) {
    canvas.resize(300, 200);
    canvas.clear();
    canvas.rect(40, 40, 260, 76, "#0f172a", "#1f2937", 1);
    canvas.oval(150, 100, 170, 120, "#22c55e", "", 0);
    canvas.oval(150, 100, 170, 120, "", "#ffffff", 4); // a ring over the disc
    canvas.rect(60, 150, 100, 190, "#ef4444", "#ffffff", 4);
    canvas.line(120, 30, 120, 190, "#3b82f6", 2);
    canvas.text(20, 58, "Kick", "#f97316", TextAnchor::west);
    auto icon = load_png_image(fixture("red_3x2.png"));
    ASSERT_NE(icon, nullptr);
    canvas.image(250, 150, icon);

    const QImage shot = canvas.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(300, 200));
    EXPECT_EQ(shot.pixelColor(5, 190), QColor("#0b1220"));
    EXPECT_EQ(shot.pixelColor(200, 60), QColor("#0f172a"));
    EXPECT_EQ(shot.pixelColor(160, 110), QColor("#22c55e"));
    EXPECT_EQ(shot.pixelColor(149, 110), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(151, 110), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(153, 110), QColor("#22c55e"));
    // The outline is centred on the rectangle's edges.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{58, 170}, {61, 170}, {80, 148}, {80, 151}, {98, 189}}) {
        EXPECT_EQ(shot.pixelColor(x, y), QColor(Qt::white)) << x << ", " << y;
    }
    EXPECT_EQ(shot.pixelColor(62, 170), QColor("#ef4444"));
    EXPECT_EQ(shot.pixelColor(80, 187), QColor("#ef4444"));
    EXPECT_EQ(shot.pixelColor(57, 170), QColor("#0b1220"));
    EXPECT_EQ(shot.pixelColor(120, 150), QColor("#3b82f6"));
    // The 3 x 2 icon is centred on its point at its own size.
    EXPECT_EQ(shot.pixelColor(249, 149), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(251, 150), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(252, 150), QColor("#0b1220"));
    EXPECT_EQ(shot.pixelColor(250, 152), QColor("#0b1220"));
    // Some of the label's pixels are in its colour's hue, right of x 20 around y 58.
    bool label_seen = false;
    for (int x = 20; x < 50 && !label_seen; ++x) {
        for (int y = 50; y < 66; ++y) {
            const QColor c = shot.pixelColor(x, y);
            label_seen = label_seen || (c.red() > 0x80 && c.blue() < 0x60);
        }
    }
    EXPECT_TRUE(label_seen);

    canvas.clear();
    const QImage blank = canvas.grab().toImage();
    EXPECT_EQ(blank.pixelColor(200, 60), QColor("#0b1220"));
}

TEST_F(CanvasWidgetTest, ReportsResizesAndLeftPresses) {
    int resizes = 0;
    std::vector<std::pair<int, int>> presses;
    canvas.on_resize = [&] { ++resizes; };
    canvas.on_left_press = [&](int x, int y) { presses.emplace_back(x, y); };
    canvas.resize(400, 300);
    canvas.show();
    QApplication::processEvents();
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(canvas.width(), 400);
    EXPECT_EQ(canvas.height(), 300);

    const int before = resizes;
    canvas.resize(500, 320);
    QApplication::processEvents();
    EXPECT_EQ(resizes, before + 1);

    for (const auto button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(17.6, 42.2),
                          canvas.mapToGlobal(QPointF(17.6, 42.2)), button, button, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &press);
    }
    EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{17, 42}}));
}

TEST_F(CanvasWidgetTest, ReportsRightButtonDragsFromStartToEnd) {
    std::vector<std::vector<int>> drags;
    canvas.on_right_drag = [&](int x0, int y0, int x1, int y1, bool done) {
        drags.push_back({x0, y0, x1, y1, done ? 1 : 0});
    };
    canvas.resize(400, 300);
    canvas.show();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, canvas.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::MouseButtonPress, {10.5, 20.5}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, {60.2, 22.0}, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {90.9, 25.0}, Qt::RightButton, Qt::NoButton);
    send(QEvent::MouseMove, {99.0, 25.0}, Qt::NoButton, Qt::NoButton); // no drag any more
    EXPECT_EQ(drags, (std::vector<std::vector<int>>{
                         {10, 20, 10, 20, 0}, {10, 20, 60, 22, 0}, {10, 20, 90, 25, 1}}));
}

TEST(PngImage, LoadsRealPngsAndRefusesTheRest) {
    const auto image = load_png_image(fixture("red_3x2.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);

    const fs::path bad = fs::temp_directory_path() / "tarvelo-display-not-a.png";
    std::ofstream(bad) << "not a picture";
    EXPECT_EQ(load_png_image(bad), nullptr);
    fs::remove(bad);
    EXPECT_EQ(load_png_image(fixture("missing.png")), nullptr);
}

} // namespace
} // namespace tarvelo
