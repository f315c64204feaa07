#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "trainer/chart/chart_folder.h"

namespace tarvelo {

// The mark of a song list entry with audio beside it.
inline constexpr const char* AUDIO_MARK = "\xE2\x99\xAA"; // ♪

// The song list as the drop-down shows it: one text per entry, and the key it stands for.
struct SongChoices {
    std::vector<std::string> keys;
    std::vector<std::string> texts;
};

// The entries of the song folder as choices: each entry's display text, followed by the audio
// mark where audio files lie beside the song. Only file names are looked at, never the audio.
SongChoices song_choices(const std::filesystem::path& song_folder,
                         const std::vector<SongEntry>& entries);

// The key of a choice the user names, by its key or by its text; a name that is neither stays
// as it is (a song that is not, or no longer, listed).
std::string song_key_of(const std::vector<std::string>& keys, const std::vector<std::string>& texts,
                        const std::string& name);

} // namespace tarvelo
