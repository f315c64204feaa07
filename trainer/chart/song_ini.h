#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trainer/chart/drum_part.h"

namespace tarvelo {

// The [song] section of a song folder's song.ini: "key = value" lines, keys in any case.
struct SongIni {
    // For showing: white space and rich-text tags such as "<color=#00FF00>" removed.
    std::string name;
    std::string artist;
    std::string charter; // "charter", else "frets"
    // delay: how many milliseconds later the chart's notes come than the audio would have them.
    std::optional<double> delay_ms;
    std::optional<bool> pro_drums;
    std::optional<bool> five_lane_drums;
    // Every key of the section in lower case with its text as written; a repeated key keeps
    // its last value.
    std::map<std::string, std::string> values;
    // What was skipped or guessed, one line each, for the status line or the console.
    std::vector<std::string> warnings;

    // How the drum part is to be read at the difficulty: pro_drums or five_lane_drums set to
    // true force that layout.
    DrumOptions drum_options(Difficulty difficulty) const;
};

// Reads the text of a song.ini; never fails. The text may be UTF-8 (with or without byte order
// mark), UTF-16 with byte order mark, Shift-JIS (as Japanese charters' tools write it) or
// Windows-1252. Comment lines start with ";" or "#";
// lines that are no "key = value", values of the wrong kind and a missing [song] section are
// said in the warnings.
SongIni parse_song_ini(std::span<const std::uint8_t> bytes);

// The larger a song.ini, the less it is one: beyond this it is not read.
inline constexpr std::uintmax_t MAX_SONG_INI_BYTES = 1 << 20;

// Reads the file; a missing file is an empty SongIni, and one that cannot be read or is too
// large gives an empty SongIni with a warning.
SongIni read_song_ini(const std::filesystem::path& path);

} // namespace tarvelo
