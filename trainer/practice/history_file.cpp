#include "trainer/practice/history_file.h"

#include <string>
#include <string_view>
#include <system_error>

#include "common/file_io.h"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view COMPANIONS[] = {"-wal", "-shm", "-journal"};

} // namespace

fs::path companion(fs::path db, const std::string& suffix) {
    db += suffix;
    return db;
}

std::string sqlite_uri(const fs::path& path, const std::string& query) {
    const std::u8string text = fs::absolute(path).generic_u8string();
    std::string uri = text.starts_with(u8"/") ? "file://" : "file:///";
    for (const char8_t c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool alnum =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (alnum ||
            std::string_view("-._~/:").find(static_cast<char>(b)) != std::string_view::npos) {
            uri += static_cast<char>(b);
        } else {
            constexpr const char* HEX = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[b >> 4];
            uri += HEX[b & 0xF];
        }
    }
    return uri + "?" + query;
}

fs::path move_aside(const fs::path& db) {
    // A name is taken by a companion alone too: a log left there would be replayed into it.
    const fs::path target = free_bad_name(db, COMPANIONS);
    fs::rename(db, target);
    for (const std::string_view c : COMPANIONS) {
        const fs::path from = companion(db, std::string(c));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(from, ec))) {
            continue;
        }
        fs::rename(from, companion(target, std::string(c)), ec);
        // A log left beside the new file would be replayed into it: it must go either way.
        if (ec) {
            fs::remove(from);
        }
    }
    return target;
}

} // namespace tarvelo
