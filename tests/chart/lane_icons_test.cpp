// The shipped icon folder holds a PNG picture for every lane, named by the lane's note.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {
namespace {

std::uint32_t be32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return v;
}

// A lane is about 40 px tall in the horizontal view and perspective labels sit up to 80 px
// apart: the pictures are drawn at their own size, 28 x 28.
TEST(LaneIcons, EveryLaneHasA28PixelRgbaPng) {
    const std::string signature = "\x89PNG\r\n\x1A\n";
    for (const int note : LANE_ORDER) {
        const std::filesystem::path path =
            std::filesystem::path(TARVELO_SOURCE_DIR) / "icons" / (std::to_string(note) + ".png");
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GE(bytes.size(), 33U);
        EXPECT_EQ(bytes.substr(0, 8), signature);
        EXPECT_EQ(be32(bytes, 8), 13U); // IHDR comes first, 13 bytes long
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        EXPECT_EQ(be32(bytes, 16), 28U);
        EXPECT_EQ(be32(bytes, 20), 28U);
        EXPECT_EQ(bytes[24], 8); // bits per sample
        EXPECT_EQ(bytes[25], 6); // RGBA: a transparent background
    }
}

} // namespace
} // namespace tarvelo
