#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#endif

// Pieces the file reader and the file writer share; not for use outside common/.
namespace tarvelo::file_detail {

// "<reason>: <path>", the path as UTF-8.
std::string describe(const std::filesystem::path& path, const std::string& reason);

// The text of an errno value (the C library's numbers, also on Windows).
std::string errno_text(int err);

// "Is a FIFO, not a regular file" and the like for what stands at a path; empty for a regular
// file and for nothing at all.
std::string not_regular_reason(std::filesystem::file_type type);

// Where a chain of symbolic links ends: the path itself when it is no link. A link whose
// target is missing leads to that missing target. Throws FileError on a loop of links.
std::filesystem::path final_link_target(const std::filesystem::path& path);

#if defined(_WIN32)

// A Win32 file handle, closed when it goes.
class WinHandle {
  public:
    explicit WinHandle(HANDLE h) : h_(h) {}
    ~WinHandle() { close(); }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool close() {
        const bool closed = !ok() || CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

std::string utf8_from_wide(std::wstring_view text);

// Whether the path leads to a device rather than a disk file: CON, NUL, COM1 and the like
// name devices in every folder, with any extension.
bool names_device(const std::filesystem::path& path);

#endif

} // namespace tarvelo::file_detail
