/*
 * Chooses one SoundFont path by falling through ever wider searches: the user's path returned
 * unchecked, then two fixed names, then a recursive walk of each folder, with nullopt when all
 * come up empty.
 */
#include "trainer/audio/synth/soundfont_finder.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_io.h"
#include "common/text.h"

namespace tarvelo {

namespace {

bool is_soundfont_name(const std::filesystem::path& path) {
    const std::string ext = ascii_lower(path_to_utf8(path.extension()));
    return ext == ".sf2" || ext == ".sf3";
}

// Regular files, links followed: a dangling alternative is passed over.
bool is_file(const std::filesystem::path& path) {
    // With an error code passed in, a failed lookup gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Every SoundFont below the folder, in name order; unreadable parts are passed over.
std::vector<std::filesystem::path> soundfonts_below(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    auto it = std::filesystem::recursive_directory_iterator(
        folder, std::filesystem::directory_options::skip_permission_denied, ec);
    // A missing folder sets ec at construction, so the loop never runs and the list stays empty.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (is_soundfont_name(it->path()) && is_file(it->path())) {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting keeps the choice repeatable. Whole paths are
    // compared: sf2/z.sf2 comes before sf3/a.sf3.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

std::optional<std::filesystem::path> find_soundfont(const std::filesystem::path& root,
                                                    const std::filesystem::path& user_choice) {
    if (!user_choice.empty()) {
        return user_choice;
    }
    // No leading slash here: appending an absolute path would discard root.
    const std::filesystem::path sounds = root / "usr/share/sounds";
    for (const char* alternative : {"sf2/default-GM.sf2", "sf3/default-GM.sf3"}) {
        if (is_file(sounds / alternative)) {
            return sounds / alternative;
        }
    }
    for (const std::filesystem::path& folder : {sounds, root / "usr/share/soundfonts"}) {
        if (auto found = soundfonts_below(folder); !found.empty()) {
            return found.front();
        }
    }
    return std::nullopt;
}

} // namespace tarvelo
