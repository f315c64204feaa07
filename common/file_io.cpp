#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/file_io_detail.h"

#if defined(_WIN32)
#include <io.h>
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
using file_detail::errno_text;

namespace {

[[noreturn]] void throw_too_large(const std::filesystem::path& path, std::uintmax_t size) {
    throw FileTooLarge(describe(path, "File too large (" + std::to_string(size) + " bytes)"), size);
}

// Reads through `read_some` (bytes into a buffer, 0 at the end, -1 with errno on failure) until
// the end, but never more than max_bytes + 1 bytes, so that a file that grows while it is
// read cannot run away.
template <class ReadSome>
std::vector<std::uint8_t> read_all(const std::filesystem::path& path, std::uintmax_t expected,
                                   std::uintmax_t max_bytes, ReadSome read_some) {
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(expected, max_bytes)));
    std::uint8_t buf[65536];
    for (;;) {
        const long n = read_some(buf, sizeof buf);
        if (n < 0) {
            throw FileError(describe(path, errno_text(errno)));
        }
        if (n == 0) {
            return data;
        }
        if (static_cast<std::uintmax_t>(n) > max_bytes - data.size()) {
            throw_too_large(path, data.size() + static_cast<std::uintmax_t>(n));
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
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr) {
        throw FileError(describe(path, errno_text(errno)));
    }
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    // Device names such as CON or NUL open like files; only a disk file is read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        throw FileError(
            describe(path, file_detail::not_regular_reason(std::filesystem::file_type::character)));
    }
    std::error_code ec;
    const std::uintmax_t expected = std::filesystem::file_size(path, ec);
    return read_all(path, ec ? 0 : expected, max_bytes, [f](std::uint8_t* buf, std::size_t size) {
        const std::size_t n = std::fread(buf, 1, size, f);
        return n == 0 && std::ferror(f) != 0 ? -1L : static_cast<long>(n);
    });
}

#else

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path,
                                          std::uintmax_t max_bytes) {
    check_regular_before_open(path, max_bytes);
    // Non-blocking, so that a FIFO put in the file's place after the look above cannot block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(describe(path, errno_text(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw FileError(describe(path, errno_text(errno)));
    }
    if (!S_ISREG(st.st_mode)) {
        const auto type = S_ISDIR(st.st_mode)    ? std::filesystem::file_type::directory
                          : S_ISFIFO(st.st_mode) ? std::filesystem::file_type::fifo
                          : S_ISSOCK(st.st_mode) ? std::filesystem::file_type::socket
                                                 : std::filesystem::file_type::character;
        throw FileError(describe(path, file_detail::not_regular_reason(type)));
    }
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        throw_too_large(path, static_cast<std::uintmax_t>(st.st_size));
    }
    return read_all(path, static_cast<std::uintmax_t>(st.st_size), max_bytes,
                    [fd](std::uint8_t* buf, std::size_t size) {
                        for (;;) {
                            const ssize_t n = ::read(fd, buf, size);
                            if (n >= 0 || errno != EINTR) {
                                return static_cast<long>(n);
                            }
                        }
                    });
}

#endif

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace tarvelo
