#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "trainer/chart/chart.h"

namespace tarvelo {

// The loaded song and what the user chose about it.
struct SongState {
    std::optional<MidiChart> chart; // the loaded song
    std::string loaded_song;        // its file name
    std::set<int> drum_tracks;      // tracks treated as drums; empty: all count
    std::set<int> muted_tracks;     // tracks never sent to Audio Out
    std::set<int> muted_notes;      // lanes muted by a click, by lane note
    std::filesystem::path source;   // the song's file or song folder
    double audio_delay_ms = 0.0;    // how far its folder says the audio runs ahead of the chart
};

} // namespace tarvelo
