#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvelo {

// The folders both programs derive from the location of the running executable.
struct AppDirs {
    std::filesystem::path app_dir;  // folder of the running executable, links resolved
    std::filesystem::path res_dir;  // packaged resources; equals app_dir for unpacked builds
    std::filesystem::path icon_dir; // res_dir / "icons"
    std::filesystem::path mid_dir;  // the song folder both programs share; app_dir / "mid" unpacked
    // Where the settings file and the practice history live; app_dir in an unpacked build.
    std::filesystem::path config_dir;
    // Songs and settings live in the user's own folders, not beside the programs (an installed
    // program, or an unpacked one in a folder the user may not write to).
    bool user_folders = false;
};

// The value of an environment variable; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
// Whether new files can be made in a folder.
using WritableProbe = std::function<bool(const std::filesystem::path& dir)>;

// The rule of an unpacked build applied to a given application folder: resources, songs and
// settings all in or beside app_dir (tests use their own folders).
AppDirs app_dirs_for(const std::filesystem::path& app_dir);

// The file an installer leaves beside the programs it installs: that folder is no place for
// songs and settings, even where the user may write to it.
inline constexpr const char* INSTALLED_MARKER = "tarvelo-installed.txt";

// The user's own song and settings folders.
struct UserFolders {
    std::filesystem::path mid_dir;
    std::filesystem::path config_dir;
};

// Linux and other XDG systems: $XDG_DATA_HOME/tarvelo/mid and $XDG_CONFIG_HOME/tarvelo, with
// ~/.local/share and ~/.config where those are unset, empty or relative. Nothing without any
// absolute folder to go to.
std::optional<UserFolders> xdg_user_folders(const EnvLookup& env);

// Windows: the settings and the practice history in %APPDATA%\Tarvelo (they follow a roaming
// user), the songs in %LOCALAPPDATA%\Tarvelo\mid (larger, kept on this machine), each with its
// place below %USERPROFILE% where the variable is unset, empty or relative. Nothing without any
// absolute folder to go to.
std::optional<UserFolders> windows_user_folders(const EnvLookup& env);

// The whole rule. Resources come from app_dir when an icons/ folder stands beside the
// executable, else from <prefix>/share/tarvelo of an installed tree (app_dir/../share/tarvelo).
// Songs and settings stay beside the programs when app_dir is an unpacked build the user can
// write to and no installer marked. Otherwise they go to the platform's user folders (above);
// where there are none, they stay beside the programs. Creates nothing.
AppDirs app_dirs_for(const std::filesystem::path& app_dir, const EnvLookup& env,
                     const WritableProbe& writable);

// Really creates (and removes) a file in dir: permission bits alone do not tell, for example
// for root or on a read-only mount.
bool can_create_files_in(const std::filesystem::path& dir);

// The process environment.
std::optional<std::string> process_env(const std::string& name);

// The folder of the running executable, resolved through symbolic links.
std::filesystem::path executable_dir();

// app_dirs_for(executable_dir(), process_env, can_create_files_in): the folders as they are,
// none created, for what only reads.
AppDirs find_app_dirs();

// find_app_dirs(), with the user's song and settings folders created when they are used (a
// failure shows later, where they are written).
AppDirs app_dirs();

} // namespace tarvelo
