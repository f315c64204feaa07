#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "tests/groovegen/temp_dir.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using groovegen::test::names_in;
using groovegen::test::TempDir;

EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

const WritableProbe WRITABLE = [](const fs::path&) { return true; };
const WritableProbe READ_ONLY = [](const fs::path&) { return false; };

// An unpacked build (bin/ with icons/ beside the programs) and an installed tree
// (prefix/bin and prefix/share/tarvelo/icons) under one temporary folder.
class Layouts : public ::testing::Test {
  protected:
    Layouts() {
        fs::create_directories(unpacked() / "icons");
        fs::create_directories(prefix() / "bin");
        fs::create_directories(prefix() / "share" / "tarvelo" / "icons");
    }
    fs::path unpacked() const { return tmp.path() / "build" / "bin"; }
    fs::path prefix() const { return tmp.path() / "usr"; }
    fs::path home() const { return tmp.path() / "home" / "drummer"; }
    // Absolute folders for the XDG variables (a drive and a root on Windows).
    fs::path data() const { return tmp.path() / "d"; }
    fs::path config() const { return tmp.path() / "c"; }

    TempDir tmp;
};

TEST_F(Layouts, UnpackedBuildTheUserMayWriteKeepsEverythingBesideThePrograms) {
    const AppDirs dirs =
        app_dirs_for(unpacked(), env_of({{"HOME", path_to_utf8(home())}}), WRITABLE);
    EXPECT_EQ(dirs.app_dir, unpacked());
    EXPECT_EQ(dirs.res_dir, unpacked());
    EXPECT_EQ(dirs.icon_dir, unpacked() / "icons");
    EXPECT_EQ(dirs.mid_dir, unpacked() / "mid");
    EXPECT_EQ(dirs.config_dir, unpacked());
    EXPECT_FALSE(dirs.user_folders);
}

TEST_F(Layouts, SongsAndSettingsMoveToTheUserFoldersWhereTheProgramFolderIsReadOnly) {
    const std::string h = path_to_utf8(home());
    const std::string d = path_to_utf8(data());
    const std::string c = path_to_utf8(config());
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        fs::path mid, config;
    };
    std::vector<Case> cases = {
        {"XDG folders set",
         {{"HOME", h}, {"XDG_DATA_HOME", d}, {"XDG_CONFIG_HOME", c}},
         data() / "tarvelo/mid",
         config() / "tarvelo"},
        {"XDG folders unset",
         {{"HOME", h}},
         home() / ".local/share/tarvelo/mid",
         home() / ".config/tarvelo"},
        {"XDG folders empty",
         {{"HOME", h}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}},
         home() / ".local/share/tarvelo/mid",
         home() / ".config/tarvelo"},
        {"relative XDG folders are ignored",
         {{"HOME", h}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./cfg"}},
         home() / ".local/share/tarvelo/mid",
         home() / ".config/tarvelo"},
        {"XDG folders without a home",
         {{"XDG_DATA_HOME", d}, {"XDG_CONFIG_HOME", c}},
         data() / "tarvelo/mid",
         config() / "tarvelo"},
    };
#if defined(_WIN32)
    // Windows has no home variable of its own; the roaming application data folder serves.
    cases.push_back(
        {"Windows without a home", {{"APPDATA", d}}, data() / "tarvelo/mid", data() / "tarvelo"});
#endif
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const AppDirs dirs = app_dirs_for(unpacked(), env_of(k.env), READ_ONLY);
        EXPECT_TRUE(dirs.user_folders);
        EXPECT_EQ(dirs.mid_dir, k.mid);
        EXPECT_EQ(dirs.config_dir, k.config);
        // Resources still come from beside the programs.
        EXPECT_EQ(dirs.res_dir, unpacked());
        EXPECT_EQ(dirs.icon_dir, unpacked() / "icons");
    }
}

TEST_F(Layouts, WithoutAnyHomeFolderEverythingStaysBesideThePrograms) {
    const AppDirs dirs = app_dirs_for(unpacked(), env_of({{"HOME", "relative/home"}}), READ_ONLY);
    EXPECT_FALSE(dirs.user_folders);
    EXPECT_EQ(dirs.mid_dir, unpacked() / "mid");
    EXPECT_EQ(dirs.config_dir, unpacked());
}

TEST_F(Layouts, InstalledTreeTakesResourcesFromShareAndUsesTheUserFolders) {
    // Even a bin/ folder the user owns (an install below the home folder, or root running the
    // program) is no place for songs.
    for (const WritableProbe& probe : {WRITABLE, READ_ONLY}) {
        const AppDirs dirs =
            app_dirs_for(prefix() / "bin", env_of({{"HOME", path_to_utf8(home())}}), probe);
        EXPECT_EQ(dirs.app_dir, prefix() / "bin");
        EXPECT_EQ(dirs.res_dir, prefix() / "share" / "tarvelo");
        EXPECT_EQ(dirs.icon_dir, prefix() / "share" / "tarvelo" / "icons");
        EXPECT_TRUE(dirs.user_folders);
        EXPECT_EQ(dirs.mid_dir, home() / ".local/share/tarvelo/mid");
        EXPECT_EQ(dirs.config_dir, home() / ".config/tarvelo");
    }
}

TEST_F(Layouts, AFolderWithNeitherIconsNorAnInstalledTreeKeepsTheUnpackedRule) {
    const fs::path bare = tmp.path() / "bare";
    fs::create_directories(bare);
    const AppDirs dirs = app_dirs_for(bare, env_of({{"HOME", path_to_utf8(home())}}), WRITABLE);
    EXPECT_EQ(dirs.res_dir, bare);
    EXPECT_EQ(dirs.mid_dir, bare / "mid");
    EXPECT_FALSE(dirs.user_folders);
}

TEST(WritableProbe, TriesToCreateAFileAndLeavesNothingBehind) {
    TempDir tmp;
    EXPECT_TRUE(can_create_files_in(tmp.path()));
    EXPECT_TRUE(names_in(tmp.path()).empty());
    EXPECT_FALSE(can_create_files_in(tmp.path() / "missing"));
}

// The folder of the running program, from the system's own record of it (GetModuleFileNameW on
// Windows, /proc/self/exe on Linux): the test programs run from the build's bin/ folder.
TEST(ExecutableDir, IsTheFolderOfTheRunningProgram) {
    const fs::path dir = executable_dir();
    EXPECT_TRUE(dir.is_absolute()) << path_to_utf8(dir);
    EXPECT_TRUE(fs::equivalent(dir, fs::path(TARVELO_BIN_DIR))) << path_to_utf8(dir);
}

#if !defined(_WIN32)
// Windows lets programs create files in a folder marked read-only.
TEST(WritableProbe, AReadOnlyFolderIsNotWritable) {
    TempDir tmp;
    const fs::path locked = tmp.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    const bool writable = can_create_files_in(locked);
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; the rule's tests use a fake probe";
    }
    EXPECT_FALSE(writable);
}
#endif

} // namespace
} // namespace tarvelo
