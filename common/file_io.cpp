#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <system_error>

#include "common/file_io_detail.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelo {

namespace file_detail {

std::string describe(const std::filesystem::path& path, const std::string& reason) {
    return reason + ": " + path_to_utf8(path);
}

std::string errno_text(int err) {
    return std::generic_category().message(err);
}

#if defined(_WIN32)

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int wide_size = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, out.data(), size, nullptr, nullptr);
    return out;
}

namespace {

// The names Windows keeps for devices in every folder: CON, PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9, in any case, also with an extension or trailing blanks ("nul.mid", "COM1 ").
// Whether such a device opens depends on the machine (CON needs a console), so the name alone
// decides.
bool is_reserved_device_name(std::wstring name) {
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL") {
        return true;
    }
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           name[3] >= L'1' && name[3] <= L'9';
}

} // namespace

bool names_device(const std::filesystem::path& path) {
    if (is_reserved_device_name(path.filename().wstring())) {
        return true;
    }
    // Other devices (\\.\COM10, pipes) answer for themselves. Asking for no access at all is
    // enough to learn the type, and opens nothing for use.
    WinHandle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.ok() && GetFileType(h.get()) != FILE_TYPE_DISK;
}

#endif

} // namespace file_detail

std::string system_error_text(int code) {
#if defined(_WIN32)
    // The wide call: the narrow one answers in the ANSI code page, which is no UTF-8.
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text(buf, n);
    LocalFree(buf);
    // "The system cannot find the path specified.\r\n" becomes a reason that a ": path" follows.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "System error " + std::to_string(code);
    }
    return file_detail::utf8_from_wide(text);
#else
    return std::generic_category().message(code);
#endif
}

namespace file_detail {

std::string not_regular_reason(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::regular:
    case file_type::not_found:
    case file_type::none:
        return "";
    case file_type::directory:
        return "Is a folder, not a regular file";
    case file_type::fifo:
        return "Is a FIFO, not a regular file";
    case file_type::block:
    case file_type::character:
        return "Is a device, not a regular file";
    case file_type::socket:
        return "Is a socket, not a regular file";
    default:
        return "Is not a regular file";
    }
}

std::filesystem::path final_link_target(const std::filesystem::path& path) {
    // The system's own limit on links in one lookup (Linux and the BSDs allow 40 or fewer).
    constexpr int MAX_LINKS = 40;
    std::filesystem::path at = path;
    for (int hop = 0; hop < MAX_LINKS; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) {
            return at; // also when it can't be looked at: opening it will say why
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) {
            throw FileError(describe(path, ec.message()));
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw FileError(describe(path, errno_text(ELOOP)));
}

} // namespace file_detail

using file_detail::describe;

namespace {

[[noreturn]] void throw_too_large(const std::filesystem::path& path, std::uintmax_t size) {
    throw FileTooLarge(describe(path, "File too large (" + std::to_string(size) + " bytes)"), size);
}

// Reads through `read_some` (bytes into a buffer, 0 at the end; it throws on failure) until
// the end, but never more than max_bytes + 1 bytes, so that a file that grows while it is
// read cannot run away.
template <class ReadSome>
std::vector<std::uint8_t> read_all(const std::filesystem::path& path, std::uintmax_t expected,
                                   std::uintmax_t max_bytes, ReadSome read_some) {
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(expected, max_bytes)));
    std::uint8_t buf[65536];
    for (;;) {
        const std::size_t n = read_some(buf, sizeof buf);
        if (n == 0) {
            return data;
        }
        if (n > max_bytes - data.size()) {
            throw_too_large(path, data.size() + n);
        }
        data.insert(data.end(), buf, buf + n);
    }
}

// Refuses a folder, FIFO or device before anything opens it: opening some of them blocks or
// has effects of its own.
void check_regular_before_open(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    const std::string reason = file_detail::not_regular_reason(st.type());
    if (!reason.empty()) {
        throw FileError(describe(path, reason));
    }
    if (st.type() == std::filesystem::file_type::regular) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > max_bytes) {
            throw_too_large(path, size);
        }
    }
}

} // namespace

#if defined(_WIN32)

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path,
                                          std::uintmax_t max_bytes) {
    check_regular_before_open(path, max_bytes);
    const std::string device =
        file_detail::not_regular_reason(std::filesystem::file_type::character);
    if (file_detail::names_device(path)) {
        throw FileError(describe(path, device));
    }
    // Others may read and replace the file meanwhile (a save renames over it), as on POSIX.
    file_detail::WinHandle h(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) {
        throw FileError(describe(path, system_error_text(static_cast<int>(GetLastError()))));
    }
    // Checked again on what was opened: only a disk file is read.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        throw FileError(describe(path, device));
    }
    LARGE_INTEGER size{};
    const std::uintmax_t expected =
        GetFileSizeEx(h.get(), &size) ? static_cast<std::uintmax_t>(size.QuadPart) : 0;
    if (expected > max_bytes) {
        throw_too_large(path, expected);
    }
    return read_all(path, expected, max_bytes, [&](std::uint8_t* buf, std::size_t capacity) {
        DWORD n = 0;
        if (!ReadFile(h.get(), buf, static_cast<DWORD>(capacity), &n, nullptr)) {
            throw FileError(describe(path, system_error_text(static_cast<int>(GetLastError()))));
        }
        return static_cast<std::size_t>(n);
    });
}

#else

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path,
                                          std::uintmax_t max_bytes) {
    check_regular_before_open(path, max_bytes);
    // Non-blocking, so that a FIFO put in the file's place after the look above cannot block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(describe(path, system_error_text(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw FileError(describe(path, system_error_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) {
        const auto type = S_ISDIR(st.st_mode) ? std::filesystem::file_type::directory
                          : S_ISFIFO(st.st_mode) ? std::filesystem::file_type::fifo
                          : S_ISSOCK(st.st_mode) ? std::filesystem::file_type::socket
                                                 : std::filesystem::file_type::character;
        throw FileError(describe(path, file_detail::not_regular_reason(type)));
    }
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        throw_too_large(path, static_cast<std::uintmax_t>(st.st_size));
    }
    return read_all(path, static_cast<std::uintmax_t>(st.st_size), max_bytes,
                    [&](std::uint8_t* buf, std::size_t size) {
                        for (;;) {
                            const ssize_t n = ::read(fd, buf, size);
                            if (n >= 0) {
                                return static_cast<std::size_t>(n);
                            }
                            if (errno != EINTR) {
                                throw FileError(describe(path, system_error_text(errno)));
                            }
                        }
                    });
}

#endif

std::filesystem::path free_bad_name(const std::filesystem::path& path,
                                    std::span<const std::string_view> suffixes) {
    const auto taken = [&suffixes](const std::filesystem::path& name) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) {
            return true;
        }
        return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
            std::filesystem::path with = name;
            with += suffix;
            return std::filesystem::exists(std::filesystem::symlink_status(with, ec));
        });
    };
    std::filesystem::path target = path;
    target += ".bad";
    for (int n = 2; taken(target); ++n) {
        target = path;
        target += ".bad-" + std::to_string(n);
    }
    return target;
}

std::filesystem::path keep_aside(const std::filesystem::path& path) {
    const std::filesystem::path target = free_bad_name(path);
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) {
        std::error_code gone;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, gone))) {
            return {};
        }
        throw FileError(system_error_text(ec.value()) + ": " + path_to_utf8(path) +
                        " could not be renamed to " + path_to_utf8(target));
    }
    return target;
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace tarvelo
