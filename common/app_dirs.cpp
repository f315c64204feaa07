#include "common/app_dirs.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <vector>
#endif

namespace tarvelo {

AppDirs app_dirs_for(const std::filesystem::path& app_dir) {
    AppDirs dirs;
    dirs.app_dir = app_dir;
    dirs.res_dir = app_dir;
    dirs.icon_dir = dirs.res_dir / "icons";
    dirs.mid_dir = app_dir / "mid";
    dirs.config_dir = app_dir;
    return dirs;
}

namespace {

std::filesystem::path executable_path() {
#if defined(_WIN32)
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buf(size + 1, '\0');
    _NSGetExecutablePath(buf.data(), &size);
    return std::filesystem::path(buf.data());
#else
    return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

} // namespace

std::filesystem::path executable_dir() {
    std::error_code ec;
    std::filesystem::path exe = executable_path();
    std::filesystem::path resolved = std::filesystem::canonical(exe, ec);
    if (ec) {
        resolved = std::filesystem::absolute(exe, ec);
    }
    return resolved.parent_path();
}

AppDirs app_dirs() { return app_dirs_for(executable_dir()); }

} // namespace tarvelo
