#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvelo {

// Whether a file name names a song: it ends in ".mid" or ".midi", in any case.
bool is_song_name(std::string_view name);

// Whether a key names a song inside the song folder: its names below the folder, '/' between
// them (the same on every system, so that the settings' "last_mid" travels), each a plain name
// ("x.mid", "Pack/Setlist/Song"; not "..", "a/../b", "a\\b", "/a", "a//b").
bool is_song_key(std::string_view key);

// Whether a file name names a MusicXML score: it ends in ".musicxml", ".xml" or ".mxl", in any
// case. Scores are songs only where the program reads them (MUSICXML_SONGS).
bool is_score_name(std::string_view name);

#ifdef TARVELO_HAVE_MUSICXML
inline constexpr bool MUSICXML_SONGS = true;
#else
inline constexpr bool MUSICXML_SONGS = false;
#endif

// Whether list_songs lists a file of this name: a song, or a score where scores are songs.
bool is_listed_song_name(std::string_view name);

// The song file names in the folder (MIDI files, and scores where they are songs), sorted by
// character code (upper case before lower case); the folder is made first, with its parents,
// where it is missing. A folder that cannot be made or read sets ec and gives nothing.
std::vector<std::string> list_songs(const std::filesystem::path& folder, std::error_code& ec);

} // namespace tarvelo
