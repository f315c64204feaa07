#include "trainer/audio/song_audio_files.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"

namespace tarvelo {

namespace {

struct Part {
    std::string_view name;
    bool drums;
};

// In the order they are mixed; the order only matters for telling which stems differ from
// the first one.
constexpr Part PARTS[] = {
    {"song", false},     {"drums", true},     {"drums_1", true}, {"drums_2", true},
    {"drums_3", true},   {"drums_4", true},   {"guitar", false}, {"rhythm", false},
    {"bass", false},     {"keys", false},     {"vocals", false}, {"vocals_1", false},
    {"vocals_2", false}, {"vocals_3", false}, {"crowd", false},
};

constexpr std::string_view SONG_FOLDER_CHARTS[] = {"notes.mid", "notes.midi", "notes.chart"};

// The file in the listing named `stem` plus one of the audio endings, the preferred ending
// first; its name as listed.
std::optional<std::string> find_audio(const std::vector<std::string>& names,
                                      const std::string& stem) {
    const std::string lower_stem = ascii_lower(stem);
    for (std::string_view ending : AUDIO_ENDINGS) {
        const std::string wanted = lower_stem + std::string(ending);
        for (const std::string& name : names) {
            if (ascii_lower(name) == wanted) {
                return name;
            }
        }
    }
    return std::nullopt;
}

// The parts found under `prefix` + part name; "song" under `song_name` when it is given.
AudioSet find_parts(const std::filesystem::path& folder, const std::vector<std::string>& names,
                    const std::string& prefix, const std::optional<std::string>& song_name) {
    AudioSet set;
    for (const Part& part : PARTS) {
        const std::string name(part.name);
        const std::string stem = (part.name == "song" && song_name) ? *song_name : prefix + name;
        if (auto found = find_audio(names, stem)) {
            set.stems.push_back({folder / path_from_utf8(*found), name, part.drums});
        }
    }
    return set;
}

// The stems of a song folder, from the names of the files in it.
AudioSet find_folder_audio(const std::filesystem::path& folder,
                           const std::vector<std::string>& names) {
    return find_parts(folder, names, "", std::nullopt);
}

} // namespace

bool AudioSet::has_drum_stem() const {
    return std::any_of(stems.begin(), stems.end(), [](const AudioStem& s) { return s.drums; });
}

AudioSet find_song_audio(const std::filesystem::path& song,
                         const std::vector<std::string>& folder_names) {
    const std::filesystem::path folder = song.parent_path();
    const std::string file_name = ascii_lower(path_to_utf8(song.filename()));
    const bool song_folder = std::find(std::begin(SONG_FOLDER_CHARTS), std::end(SONG_FOLDER_CHARTS),
                                       file_name) != std::end(SONG_FOLDER_CHARTS);
    if (song_folder) {
        return find_folder_audio(folder, folder_names);
    }
    const std::string name = path_to_utf8(song.stem());
    return find_parts(folder, folder_names, name + ".", name);
}

AudioSet find_song_audio(const std::filesystem::path& song) {
    std::error_code ec;
    const bool is_folder = std::filesystem::is_directory(song, ec);
    std::filesystem::path folder = is_folder ? song : song.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::vector<std::string> names;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        names.push_back(path_to_utf8(it->path().filename()));
    }
    if (ec) {
        return {};
    }
    return is_folder ? find_folder_audio(song, names) : find_song_audio(song, names);
}

} // namespace tarvelo
