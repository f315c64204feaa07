#pragma once

// A five-minute drum part: 150 bars of 4/4 at 120 quarter notes per minute, sixteenth-note
// hi-hats with kick and snare, a triplet fill every fourth bar, every note played up to 8 ms
// off the grid.
#include <algorithm>
#include <cstdint>

#include "common/midi/gm_drums.h"
#include "common/midi/smf.h"
#include "trainer/chart/chart.h"

namespace tarvelo::bench {

inline tarvelo::MidiChart five_minute_song() {
    constexpr int TPB = 480;
    tarvelo::midi::MidiFile file;
    file.division.ticks_per_quarter = TPB;
    file.tracks.resize(1);
    auto& track = file.tracks[0];
    std::uint32_t state = 12345;
    const auto jitter = [&state] { // up to 8 ms at 120 per minute: 8 ticks either way
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % 17) - 8;
    };
    std::int64_t last = 0;
    const auto note = [&](std::int64_t tick, int key, int velocity) {
        tick = std::max(last, tick + jitter());
        track.push_back(tarvelo::midi::Message::note_on(9, key, velocity,
                                                        static_cast<std::uint32_t>(tick - last)));
        last = tick;
    };
    for (int bar = 0; bar < 150; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            const std::int64_t at = (bar * 4 + beat) * std::int64_t{TPB};
            if (bar % 4 == 3 && beat >= 2) {
                for (int i = 0; i < 3; ++i) {
                    note(at + i * TPB / 3,
                         i == 0 ? tarvelo::gm::HI_MID_TOM : tarvelo::gm::LOW_FLOOR_TOM, 100);
                }
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                if (i == 0) {
                    note(at, beat % 2 == 0 ? tarvelo::gm::BASS_DRUM_1 : tarvelo::gm::ACOUSTIC_SNARE,
                         110);
                }
                note(at + i * TPB / 4, tarvelo::gm::CLOSED_HI_HAT, i == 0 ? 120 : 80);
            }
        }
    }
    return tarvelo::MidiChart::load_from_bytes(tarvelo::midi::write_smf(file));
}

} // namespace tarvelo::bench
