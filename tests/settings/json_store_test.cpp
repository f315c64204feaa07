#include "trainer/settings/json_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

using testing::TempDir;

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct StoreTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir.path() / "Tarvelo-prefs.json";
    std::vector<std::string> lines;
    JsonStore open() {
        return JsonStore(file, [this](const std::string& l) { lines.push_back(l); });
    }
};

TEST_F(StoreTest, AMissingFileIsAnEmptyObjectAndNothingIsWrittenUntilAChange) {
    JsonStore store = open();
    EXPECT_TRUE(store.data().is_object());
    EXPECT_TRUE(store.data().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(lines.empty());
}

TEST_F(StoreTest, AChangeIsWrittenAtOnceAndReadBackTyped) {
    {
        JsonStore store = open();
        store.set("hear_kit", true);
        store.set("buffer_frames", 128);
        store.set("soundfont", "/x/\xC3\x9C.sf2");
    }
    JsonStore again = open();
    EXPECT_TRUE(again.get_bool("hear_kit", false));
    EXPECT_EQ(again.get_int("buffer_frames", 0), 128);
    EXPECT_EQ(again.get_string("soundfont", ""), "/x/\xC3\x9C.sf2");
    // A member of another type counts as missing.
    EXPECT_EQ(again.get_int("hear_kit", 7), 7);
    EXPECT_EQ(again.get_string("buffer_frames", "none"), "none");
    EXPECT_DOUBLE_EQ(again.get_number("buffer_frames", 0.0), 128.0);
}

TEST_F(StoreTest, ADamagedFileIsKeptAsBadAndTheDefaultsAreUsed) {
    for (const std::string text : {"{\"a\": tru", "[1, 2]", "\xFF\xFE"}) {
        lines.clear();
        std::filesystem::remove(file.string() + ".bad");
        std::ofstream(file, std::ios::binary) << text;
        JsonStore store = open();
        EXPECT_TRUE(store.data().empty()) << text;
        EXPECT_EQ(read_text(file.string() + ".bad"), text);
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(".bad"), std::string::npos);
    }
}

// Each damaged file is kept under a name of its own: an earlier one is never covered.
TEST_F(StoreTest, ALaterDamagedFileIsKeptBesideTheEarlierOnes) {
    const std::vector<std::string> damaged = {"{\"first\":", "[\"second\"]", "third"};
    for (const std::string& text : damaged) {
        std::ofstream(file, std::ios::binary) << text;
        open().set("k", 1);
    }
    EXPECT_EQ(read_text(file.string() + ".bad"), damaged[0]);
    EXPECT_EQ(read_text(file.string() + ".bad-2"), damaged[1]);
    EXPECT_EQ(read_text(file.string() + ".bad-3"), damaged[2]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("it is kept as " + file.string() + ".bad-3 and"), std::string::npos)
        << lines[2];
}

// Where the damaged file cannot be renamed (here its ".bad" name is longer than a file name
// may be), no save takes its place; each save says so, and the values stay for later.
TEST_F(StoreTest, ADamagedFileThatCannotBeKeptAsideIsNotSavedOver) {
    file = dir.path() / (std::string(250, 'p') + ".json");
    std::ofstream(file, std::ios::binary) << "{\"kits\": [";
    JsonStore store = open();
    store.set("k", 1);
    store.set("k", 2);
    EXPECT_EQ(read_text(file), "{\"kits\": [");
    EXPECT_EQ(store.get_int("k", 0), 2);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("could not be kept aside; it is not saved over"), std::string::npos)
            << line;
    }
}

TEST_F(StoreTest, AFailedWriteIsSaidAndTheValueKept) {
    JsonStore store(dir.path() / "missing-folder" / "x.json",
                    [this](const std::string& l) { lines.push_back(l); });
    store.set("k", 1);
    EXPECT_EQ(store.get_int("k", 0), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Could not save"), std::string::npos);
}

} // namespace
} // namespace tarvelo
