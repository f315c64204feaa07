// The settings file is saved with the common file writer: a linked Tarvelo.json stays a link
// and a private one stays private.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/file_io.h"
#include "tests/support/temp_dir.h"
#include "trainer/settings/config.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

TEST(ConfigWrite, ALinkedPrivateSettingsFileStaysLinkedAndPrivate) {
    testing::TempDir dir;
    fs::create_directory(dir.path() / "dotfiles");
    const fs::path real = dir.path() / "dotfiles" / "Tarvelo.json";
    std::ofstream(real) << "{}";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = dir.path() / "Tarvelo.json";
    fs::create_symlink(real, link);

    nlohmann::ordered_json cfg = default_config();
    cfg["tempo"] = 87;
    write_config_file(link, cfg);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(load_config_file(real)["tempo"], 87);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testing::names_in(dir.path()),
              (std::vector<std::string>{"Tarvelo.json", "dotfiles"}));
}

} // namespace
} // namespace tarvelo
