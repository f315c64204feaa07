#include "common/console.h"

#if defined(_WIN32)
#include <cstdio>
#include <iostream>

#include <windows.h>
#endif

namespace tarvelo {

void attach_parent_console() {
#if defined(_WIN32)
    // Output already redirected (to a file or a pipe) goes where it was sent.
    const auto redirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
               GetFileType(handle) != FILE_TYPE_UNKNOWN;
    };
    const bool out_redirected = redirected(STD_OUTPUT_HANDLE);
    const bool err_redirected = redirected(STD_ERROR_HANDLE);
    if (out_redirected && err_redirected) {
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!out_redirected && std::freopen("CONOUT$", "w", stdout) != nullptr) {
        std::cout.clear();
    }
    if (!err_redirected && std::freopen("CONOUT$", "w", stderr) != nullptr) {
        std::cerr.clear();
        std::clog.clear();
    }
#endif
}

} // namespace tarvelo
