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

// A song as the song index knows it, for the song list: nothing of it is read from the song
// folder again.
struct IndexedSong {
    std::string key; // names below the song folder, '/' between them
    std::string display;
    bool chart_folder = false;
    bool audio = false;
};

// The song list from the song folder's MIDI file names (its one listing, as list_songs gives
// them) and the songs of the index: those names first, in their order, with the audio mark the
// index knows; then the MIDI files of nested folders by key; then every chart folder by its
// display text, as list_song_entries orders and tells apart the chart folders at the top.
SongChoices indexed_choices(const std::vector<std::string>& midi_names,
                            const std::vector<IndexedSong>& indexed);

// The key of a choice the user names, by its key or by its text; a name that is neither stays
// as it is (a song that is not, or no longer, listed).
std::string song_key_of(const std::vector<std::string>& keys, const std::vector<std::string>& texts,
                        const std::string& name);

} // namespace tarvelo
