#pragma once

#include <filesystem>

namespace tarvelo {

// The folders both programs derive from the location of the running executable.
struct AppDirs {
    std::filesystem::path app_dir;  // folder of the running executable, links resolved
    std::filesystem::path res_dir;  // packaged resources; equals app_dir for unpacked builds
    std::filesystem::path icon_dir; // res_dir / "icons"
    std::filesystem::path mid_dir;  // app_dir / "mid": the song folder both programs share
    // Where the settings file and the practice history live; app_dir in an unpacked build.
    std::filesystem::path config_dir;
};

// The folder rule applied to a given application folder (tests use their own folders).
AppDirs app_dirs_for(const std::filesystem::path& app_dir);

// The folder of the running executable, resolved through symbolic links.
std::filesystem::path executable_dir();

// app_dirs_for(executable_dir()).
AppDirs app_dirs();

} // namespace tarvelo
