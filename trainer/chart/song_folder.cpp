#include "trainer/chart/song_folder.h"

#include <algorithm>

#include "common/file_io.h"
#include "common/text.h"

namespace tarvelo {

namespace {

bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           !path_from_utf8(name).has_root_name();
}

} // namespace

bool is_song_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return lower.ends_with(".mid") || lower.ends_with(".midi");
}

bool is_score_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return lower.ends_with(".musicxml") || lower.ends_with(".xml") || lower.ends_with(".mxl");
}

bool is_listed_song_name(std::string_view name) {
    return is_song_name(name) || (MUSICXML_SONGS && is_score_name(name));
}

bool is_song_key(std::string_view key) {
    for (std::size_t from = 0;;) {
        const std::size_t slash = key.find('/', from);
        if (!is_plain_name(key.substr(from, slash - from))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        from = slash + 1;
    }
}

std::vector<std::string> list_songs(const std::filesystem::path& folder, std::error_code& ec) {
    std::vector<std::string> names;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return {};
    }
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = path_to_utf8(it->path().filename());
        if (is_listed_song_name(name)) {
            names.push_back(std::move(name));
        }
    }
    if (ec) {
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarvelo
