#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarvelo::library {

// What kind of song a row stands for. A folder that could not be looked into (no permission,
// a link back into the song folder) is kept as a row too, so that its reason is seen.
inline constexpr const char* KIND_MIDI_FILE = "midi file";
inline constexpr const char* KIND_CHART_FOLDER = "chart folder";
inline constexpr const char* KIND_SCORE = "musicxml score";
inline constexpr const char* KIND_FOLDER = "folder";

// One row of the song index.
struct SongRecord {
    // The song's path inside the song folder, '/' between names: a MIDI file's name or a chart
    // folder's name where the song lies at the top (what the settings' "last_mid" stores).
    std::string key;
    std::string kind;
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::optional<int> year;
    std::string charter;
    double length = 0.0; // seconds
    double tempo_first = 0.0; // beats per minute
    double tempo_min = 0.0;
    double tempo_max = 0.0;
    std::map<std::string, int> lane_notes; // by lane label ("Kick", "Snare", ...)
    int notes = 0;
    std::string difficulties; // "Expert,Hard,...", hardest first; empty for a MIDI file
    std::string chart_type;   // "pro", "four-lane", "five-lane", "General MIDI"
    bool dynamics = false;
    bool audio = false;
    bool stems = false;
    std::int64_t date_added = 0; // unix seconds
    std::int64_t size = 0;       // bytes of the files read
    std::int64_t mtime = 0;      // the latest modification time of those files, unix nanoseconds
    std::string reason;          // why the song could not be read (or read only in part)
};

// What tells whether a song changed since it was read.
struct SongStamp {
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    friend bool operator==(const SongStamp&, const SongStamp&) = default;
};

} // namespace tarvelo::library
