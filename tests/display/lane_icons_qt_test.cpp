// The lane icons beside the programs load as images and are drawn in their lane's colour on a
// transparent background.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <QColor>
#include <QImage>

#include "common/file_io.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {
namespace {

TEST(LaneIconsQt, EachLoadsInItsLanesColour) {
    const std::filesystem::path dir = std::filesystem::path(TARVELO_BIN_DIR) / "icons";
    for (const auto& [note, colour] : LANE_COLORS) {
        if (!is_lane_note(note)) {
            continue;
        }
        SCOPED_TRACE(note);
        const QImage image(
            QString::fromStdString(path_to_utf8(dir / (std::to_string(note) + ".png"))));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(28, 28));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // The colour of most opaque pixels is the lane's default colour.
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) == 255) {
                    ++counts[px & 0xFFFFFF];
                }
            }
        }
        ASSERT_FALSE(counts.empty());
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(QColor(most->first).name().toStdString(), colour);
    }
}

} // namespace
} // namespace tarvelo
