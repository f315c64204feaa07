#include "trainer/app/song_list.h"

#include <algorithm>
#include <system_error>

#include "common/file_io.h"
#include "trainer/audio/song_audio_files.h"

namespace tarvelo {

namespace {

std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        names.push_back(path_to_utf8(it->path().filename()));
    }
    return names;
}

} // namespace

SongChoices song_choices(const std::filesystem::path& song_folder,
                         const std::vector<SongEntry>& entries) {
    // The song folder is listed once for all its MIDI files; a chart folder lists itself.
    const std::vector<std::string> beside = file_names(song_folder);
    SongChoices choices;
    for (const SongEntry& entry : entries) {
        const std::filesystem::path path = song_folder / path_from_utf8(entry.key);
        const bool audio = entry.chart_folder ? !find_song_audio(path).empty()
                                              : !find_song_audio(path, beside).empty();
        choices.keys.push_back(entry.key);
        choices.texts.push_back(audio ? entry.display + " " + AUDIO_MARK : entry.display);
    }
    return choices;
}

std::string song_key_of(const std::vector<std::string>& keys, const std::vector<std::string>& texts,
                        const std::string& name) {
    if (std::find(keys.begin(), keys.end(), name) != keys.end()) {
        return name;
    }
    const auto text = std::find(texts.begin(), texts.end(), name);
    if (text != texts.end() && static_cast<std::size_t>(text - texts.begin()) < keys.size()) {
        return keys[static_cast<std::size_t>(text - texts.begin())];
    }
    return name;
}

} // namespace tarvelo
