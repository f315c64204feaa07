#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/file_io_detail.h"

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

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw FileError(describe(path, "Is a directory"));
    }
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) {
        throw FileError(describe(path, errno_text(errno)));
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        data.insert(data.end(), buf, buf + n);
        if (n < sizeof buf) {
            break;
        }
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        throw FileError(describe(path, errno_text(err)));
    }
    return data;
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace tarvelo
