#pragma once

#include <cstdint>
#include <vector>

#include "common/midi/message.h"
#include "common/midi/smf.h"

namespace tarvelo::testing {

// A small format-1 song: tracks of (absolute tick, message) at 480 ticks per quarter note.
struct SongTrack {
    std::vector<std::pair<std::uint32_t, midi::Message>> events;
};

inline std::vector<std::uint8_t> build_song(const std::vector<SongTrack>& tracks, int tpb = 480) {
    midi::MidiFile file;
    file.format = 1;
    file.division.ticks_per_quarter = tpb;
    for (const auto& t : tracks) {
        std::vector<midi::Message> out;
        std::uint32_t last = 0;
        for (const auto& [tick, msg] : t.events) {
            out.push_back(msg.with_delta(tick - last));
            last = tick;
        }
        out.push_back(midi::Message::end_of_track());
        file.tracks.push_back(std::move(out));
    }
    return midi::write_smf(file);
}

// n drum notes of one note on one channel, one every quarter note from tick 0.
inline SongTrack drum_track(int n, int note = 38, int channel = 9) {
    SongTrack t;
    for (int i = 0; i < n; ++i) {
        t.events.push_back(
            {static_cast<std::uint32_t>(i * 480), midi::Message::note_on(channel, note, 100)});
    }
    return t;
}

} // namespace tarvelo::testing
