#include "common/app_dirs.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "common/file_io.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// An environment value that names an absolute folder; relative ones do not count, so a program
// started from another working folder cannot scatter its files.
std::optional<fs::path> absolute_folder(const EnvLookup& env, const std::string& name) {
    const std::optional<std::string> value = env(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    fs::path folder = path_from_utf8(*value);
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    return folder;
}

// The user's base folder of one kind: the variable, else its place below the home folder.
std::optional<fs::path> user_base(const EnvLookup& env, const std::string& name,
                                  const std::string& home_name, const fs::path& below_home) {
    if (auto folder = absolute_folder(env, name)) {
        return folder;
    }
    if (auto home = absolute_folder(env, home_name)) {
        return *home / below_home;
    }
    return std::nullopt;
}

std::optional<UserFolders> user_folders_of(const std::optional<fs::path>& data,
                                           const std::optional<fs::path>& config,
                                           const fs::path& own_name) {
    if (!data || !config) {
        return std::nullopt;
    }
    return UserFolders{*data / own_name / "mid", *config / own_name};
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Creates the folder and its missing parents readable by the user alone, as the XDG base
// folders ask; folders that exist keep their permissions.
void create_user_folder(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec) {
            return;
        }
        fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
}

fs::path executable_path() {
#if defined(_WIN32)
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) {
            buf.resize(n);
            return fs::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buf(size + 1, '\0');
    _NSGetExecutablePath(buf.data(), &size);
    return fs::path(buf.data());
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

} // namespace

AppDirs app_dirs_for(const fs::path& app_dir) {
    AppDirs dirs;
    dirs.app_dir = app_dir;
    dirs.res_dir = app_dir;
    dirs.icon_dir = dirs.res_dir / "icons";
    dirs.mid_dir = app_dir / "mid";
    dirs.config_dir = app_dir;
    return dirs;
}

std::optional<UserFolders> xdg_user_folders(const EnvLookup& env) {
    return user_folders_of(user_base(env, "XDG_DATA_HOME", "HOME", fs::path(".local") / "share"),
                           user_base(env, "XDG_CONFIG_HOME", "HOME", ".config"), "tarvelo");
}

std::optional<UserFolders> windows_user_folders(const EnvLookup& env) {
    const fs::path app_data = fs::path("AppData");
    return user_folders_of(user_base(env, "LOCALAPPDATA", "USERPROFILE", app_data / "Local"),
                           user_base(env, "APPDATA", "USERPROFILE", app_data / "Roaming"),
                           "Tarvelo");
}

AppDirs app_dirs_for(const fs::path& app_dir, const EnvLookup& env, const WritableProbe& writable) {
    AppDirs dirs = app_dirs_for(app_dir);
    const fs::path installed_res = (app_dir / ".." / "share" / "tarvelo").lexically_normal();
    // An installed tree has its resources under share/, never beside the executable; its
    // bin/ folder is no place for songs even where the user may write to it.
    const bool installed_tree = !is_folder(dirs.icon_dir) && is_folder(installed_res);
    if (installed_tree) {
        dirs.res_dir = installed_res;
        dirs.icon_dir = installed_res / "icons";
    }
    // An installer's folder may be writable (an administrator, Wine), yet whatever is kept
    // there goes with the next update or removal.
    std::error_code ec;
    const bool marked = fs::is_regular_file(app_dir / INSTALLED_MARKER, ec);
    if (!installed_tree && !marked && writable(app_dir)) {
        return dirs;
    }
#if defined(_WIN32)
    const std::optional<UserFolders> user = windows_user_folders(env);
#else
    const std::optional<UserFolders> user = xdg_user_folders(env);
#endif
    if (!user) {
        // No home folder to go to: stay beside the programs, where writing reports its failure.
        return dirs;
    }
    dirs.mid_dir = user->mid_dir;
    dirs.config_dir = user->config_dir;
    dirs.user_folders = true;
    return dirs;
}

bool can_create_files_in(const fs::path& dir) {
    std::random_device rd;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const fs::path probe = dir / (".tarvelo-write-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::exists(probe, ec) || ec) {
            continue;
        }
        bool created = false;
        {
            std::ofstream out(probe, std::ios::binary);
            created = out.is_open();
        }
        if (created) {
            fs::remove(probe, ec);
        }
        return created;
    }
    return false;
}

std::optional<std::string> process_env(const std::string& name) {
#if defined(_WIN32)
    const wchar_t* value = _wgetenv(fs::path(path_from_utf8(name)).wstring().c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return path_to_utf8(fs::path(value));
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

fs::path executable_dir() {
    std::error_code ec;
    fs::path exe = executable_path();
    fs::path resolved = fs::canonical(exe, ec);
    if (ec) {
        resolved = fs::absolute(exe, ec);
    }
    return resolved.parent_path();
}

AppDirs find_app_dirs() {
    return app_dirs_for(executable_dir(), process_env, can_create_files_in);
}

AppDirs app_dirs() {
    AppDirs dirs = find_app_dirs();
    if (dirs.user_folders) {
        create_user_folder(dirs.mid_dir);
        create_user_folder(dirs.config_dir);
    }
    return dirs;
}

} // namespace tarvelo
