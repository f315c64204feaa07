#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trainer/library/song_record.h"

namespace tarvelo::library {

// Song packs nest folders by pack and setlist; a folder deeper than this below the song folder
// is not looked into.
inline constexpr int MAX_DEPTH = 8;

// A song the walk found, or a folder it could not look into (kind KIND_FOLDER, with reason).
struct FoundSong {
    std::string key;
    std::string kind;
    std::filesystem::path path;
    SongStamp stamp;
    // Looked up by name in the listing at every walk: audio coming or going beside a song
    // does not make it read again.
    bool audio = false;
    bool stems = false;
    std::string reason;
    // A chart folder's chart file (notes.mid where there is one) and song.ini, as the walk's
    // listing found them: the reading need not list the folder again.
    std::filesystem::path chart;
    std::optional<std::filesystem::path> song_ini;
};

// Walks the song folder: a folder holding a notes.mid or notes.chart is a chart folder (and is
// not looked into further); the MIDI files (and MusicXML scores) of any other folder are songs, and its subfolders
// are walked down to MAX_DEPTH. A link to a folder is followed unless it leads to a folder the
// walk has been in (a loop); such a link, a folder that cannot be listed and a folder too deep
// are each a KIND_FOLDER entry with its reason (as is a link into the song folder itself,
// which is walked where it lies). Only names and file times are read, never a
// song's content. A song folder that cannot be listed throws std::filesystem::filesystem_error.
// on_found, where given, is called with each entry as soon as it is found (on the calling
// thread, in the order of the result), so that reading can start while the walk goes on.
// threads: how many threads list the subfolders of a folder side by side (the calling one
// among them); the result is the same for any number.
std::vector<FoundSong> walk_song_folder(
    const std::filesystem::path& folder,
    const std::function<void(const FoundSong&)>& on_found = {}, unsigned threads = 1);

} // namespace tarvelo::library
