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
using groovegen::test::touch;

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

// Absolute folders for the environment's values (a drive and a root on Windows).
class UserFolderRules : public ::testing::Test {
  protected:
    fs::path at(const char* name) const { return tmp.path() / name; }
    std::string var(const char* name) const { return path_to_utf8(at(name)); }

    TempDir tmp;
};

struct FolderCase {
    const char* what;
    std::map<std::string, std::string> env;
    // Relative to the temporary folder; empty when the songs and settings stay put.
    std::string mid, config;
};

void expect_folders(const std::optional<UserFolders>& got, const FolderCase& k,
                    const fs::path& root) {
    SCOPED_TRACE(k.what);
    if (k.mid.empty()) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->mid_dir, root / fs::path(k.mid));
    EXPECT_EQ(got->config_dir, root / fs::path(k.config));
}

TEST_F(UserFolderRules, XdgFolders) {
    const std::string h = var("home"), d = var("d"), c = var("c");
    const std::vector<FolderCase> cases = {
        {"XDG folders set",
         {{"HOME", h}, {"XDG_DATA_HOME", d}, {"XDG_CONFIG_HOME", c}},
         "d/tarvelo/mid",
         "c/tarvelo"},
        {"XDG folders unset", {{"HOME", h}}, "home/.local/share/tarvelo/mid", "home/.config/tarvelo"},
        {"XDG folders empty",
         {{"HOME", h}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}},
         "home/.local/share/tarvelo/mid",
         "home/.config/tarvelo"},
        {"relative XDG folders are ignored",
         {{"HOME", h}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./cfg"}},
         "home/.local/share/tarvelo/mid",
         "home/.config/tarvelo"},
        {"XDG folders without a home",
         {{"XDG_DATA_HOME", d}, {"XDG_CONFIG_HOME", c}},
         "d/tarvelo/mid",
         "c/tarvelo"},
        {"only one XDG folder and no home", {{"XDG_DATA_HOME", d}}, "", ""},
        {"a relative home", {{"HOME", "relative/home"}}, "", ""},
        {"Windows' folders do not count", {{"APPDATA", d}, {"LOCALAPPDATA", d}}, "", ""},
    };
    for (const FolderCase& k : cases) {
        expect_folders(xdg_user_folders(env_of(k.env)), k, tmp.path());
    }
}

TEST_F(UserFolderRules, WindowsFolders) {
    const std::string p = var("profile"), r = var("roaming"), l = var("local");
    const std::vector<FolderCase> cases = {
        {"both set",
         {{"USERPROFILE", p}, {"APPDATA", r}, {"LOCALAPPDATA", l}},
         "local/Tarvelo/mid",
         "roaming/Tarvelo"},
        {"both set, no profile", {{"APPDATA", r}, {"LOCALAPPDATA", l}}, "local/Tarvelo/mid",
         "roaming/Tarvelo"},
        {"both unset",
         {{"USERPROFILE", p}},
         "profile/AppData/Local/Tarvelo/mid",
         "profile/AppData/Roaming/Tarvelo"},
        {"the local one unset",
         {{"USERPROFILE", p}, {"APPDATA", r}},
         "profile/AppData/Local/Tarvelo/mid",
         "roaming/Tarvelo"},
        {"empty and relative ones are ignored",
         {{"USERPROFILE", p}, {"APPDATA", ""}, {"LOCALAPPDATA", "AppData\\Local"}},
         "profile/AppData/Local/Tarvelo/mid",
         "profile/AppData/Roaming/Tarvelo"},
        // A home set by a Unix-like shell on Windows does not move the songs there.
        {"XDG folders and a home do not count",
         {{"HOME", p}, {"XDG_DATA_HOME", l}, {"XDG_CONFIG_HOME", r}},
         "",
         ""},
        {"the roaming one alone", {{"APPDATA", r}}, "", ""},
        {"nothing at all", {}, "", ""},
    };
    for (const FolderCase& k : cases) {
        expect_folders(windows_user_folders(env_of(k.env)), k, tmp.path());
    }
}

// An unpacked build (bin/ with icons/ beside the programs), an installed tree (prefix/bin and
// prefix/share/tarvelo/icons) and an installer's folder (icons/ and the marker beside the
// programs) under one temporary folder; the environment names the user's folders of both kinds.
class Layouts : public ::testing::Test {
  protected:
    Layouts() {
        fs::create_directories(unpacked() / "icons");
        fs::create_directories(prefix() / "bin");
        fs::create_directories(prefix() / "share" / "tarvelo" / "icons");
        fs::create_directories(program_files() / "icons");
        touch(program_files() / INSTALLED_MARKER);
    }
    fs::path unpacked() const { return tmp.path() / "build" / "bin"; }
    fs::path prefix() const { return tmp.path() / "usr"; }
    fs::path program_files() const { return tmp.path() / "Program Files" / "Tarvelo"; }
    fs::path home() const { return tmp.path() / "home" / "drummer"; }
    EnvLookup env() const {
        return env_of({{"HOME", path_to_utf8(home())}, {"USERPROFILE", path_to_utf8(home())}});
    }
    // This platform's folders below the home folder.
    fs::path user_mid() const {
#if defined(_WIN32)
        return home() / "AppData/Local/Tarvelo/mid";
#else
        return home() / ".local/share/tarvelo/mid";
#endif
    }
    fs::path user_config() const {
#if defined(_WIN32)
        return home() / "AppData/Roaming/Tarvelo";
#else
        return home() / ".config/tarvelo";
#endif
    }

    TempDir tmp;
};

TEST_F(Layouts, UnpackedBuildTheUserMayWriteKeepsEverythingBesideThePrograms) {
    const AppDirs dirs = app_dirs_for(unpacked(), env(), WRITABLE);
    EXPECT_EQ(dirs.app_dir, unpacked());
    EXPECT_EQ(dirs.res_dir, unpacked());
    EXPECT_EQ(dirs.icon_dir, unpacked() / "icons");
    EXPECT_EQ(dirs.mid_dir, unpacked() / "mid");
    EXPECT_EQ(dirs.config_dir, unpacked());
    EXPECT_FALSE(dirs.user_folders);
}

TEST_F(Layouts, SongsAndSettingsMoveToTheUserFoldersWhereTheProgramFolderIsReadOnly) {
    const AppDirs dirs = app_dirs_for(unpacked(), env(), READ_ONLY);
    EXPECT_TRUE(dirs.user_folders);
    EXPECT_EQ(dirs.mid_dir, user_mid());
    EXPECT_EQ(dirs.config_dir, user_config());
    // Resources still come from beside the programs.
    EXPECT_EQ(dirs.res_dir, unpacked());
    EXPECT_EQ(dirs.icon_dir, unpacked() / "icons");
}

TEST_F(Layouts, WithoutAnyHomeFolderEverythingStaysBesideThePrograms) {
    const AppDirs dirs = app_dirs_for(unpacked(), env_of({{"HOME", "relative/home"}}), READ_ONLY);
    EXPECT_FALSE(dirs.user_folders);
    EXPECT_EQ(dirs.mid_dir, unpacked() / "mid");
    EXPECT_EQ(dirs.config_dir, unpacked());
}

TEST_F(Layouts, InstalledCopiesUseTheUserFoldersEvenWhereTheyCouldWrite) {
    // Even a folder the user owns (an install below the home folder, root or an administrator
    // running the program, Wine) is no place for songs.
    struct Case {
        const char* what;
        fs::path app, res;
    };
    const std::vector<Case> cases = {
        {"installed tree", prefix() / "bin", prefix() / "share" / "tarvelo"},
        {"installer's folder", program_files(), program_files()},
    };
    for (const Case& k : cases) {
        for (const WritableProbe& probe : {WRITABLE, READ_ONLY}) {
            SCOPED_TRACE(k.what);
            const AppDirs dirs = app_dirs_for(k.app, env(), probe);
            EXPECT_EQ(dirs.app_dir, k.app);
            EXPECT_EQ(dirs.res_dir, k.res);
            EXPECT_EQ(dirs.icon_dir, k.res / "icons");
            EXPECT_TRUE(dirs.user_folders);
            EXPECT_EQ(dirs.mid_dir, user_mid());
            EXPECT_EQ(dirs.config_dir, user_config());
        }
    }
}

TEST_F(Layouts, AFolderWithNeitherIconsNorAnInstalledTreeKeepsTheUnpackedRule) {
    const fs::path bare = tmp.path() / "bare";
    fs::create_directories(bare);
    const AppDirs dirs = app_dirs_for(bare, env(), WRITABLE);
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
