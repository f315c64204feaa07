#pragma once

#include "common/midi/gm_drums.h"
#include "tests/chart/song_builder.h"
#include "trainer/chart/chart.h"

namespace tarvelo::testing {

// Two bars of 4/4 at 120 quarter notes per minute, 480 ticks a beat.
// Bar 1: eighth-note hi-hats, kick on 1, 3 and the last sixteenth of 3, snare on 2 and an
// accented 4, a ghost note on the last sixteenth of 4.
// Bar 2: a snare triplet on 1, tom and hi-hat pedal on 2, floor tom on 3 with a snare swung
// between the grids, an open hi-hat on the and of 3, crash and kick on 4.
inline MidiChart small_groove() {
    SongBuilder song;
    for (std::uint32_t t = 0; t < 1920; t += 240) {
        song.note(t, gm::CLOSED_HI_HAT);
        if (t == 0 || t == 960) {
            song.note(t, gm::BASS_DRUM_1);
        }
        if (t == 480) {
            song.note(t, gm::ACOUSTIC_SNARE);
        }
        if (t == 1440) {
            song.note(t, gm::ACOUSTIC_SNARE, 9, 0, 127);
        }
        if (t == 1200) {
            song.note(1320, gm::BASS_DRUM_1);
        }
        if (t == 1680) {
            song.note(1800, gm::ACOUSTIC_SNARE, 9, 0, 30);
        }
    }
    song.note(1920, gm::ACOUSTIC_SNARE).note(2080, gm::ACOUSTIC_SNARE).note(2240, gm::ACOUSTIC_SNARE);
    song.note(2400, gm::HI_MID_TOM).note(2400, gm::PEDAL_HI_HAT);
    song.note(2880, gm::LOW_FLOOR_TOM).note(3019, gm::ACOUSTIC_SNARE).note(3120, gm::OPEN_HI_HAT);
    song.note(3360, gm::CRASH_CYMBAL_1).note(3360, gm::BASS_DRUM_1);
    return song.load();
}

// A rock beat at 120 quarter notes per minute (a bar every two seconds): closed hi-hat
// eighths, kick on 1 and 3, snare on 2 and 4. Every `busy`-th bar (none for 0) plays its
// hi-hats in sixteenths.
inline MidiChart rock_beat(int bars, int busy = 0) {
    SongBuilder song;
    for (int bar = 0; bar < bars; ++bar) {
        const bool fine = busy > 0 && bar % busy == busy - 1;
        const auto at = static_cast<std::uint32_t>(bar * 1920);
        for (std::uint32_t t = 0; t < 1920; t += fine ? 120 : 240) {
            song.note(at + t, gm::CLOSED_HI_HAT);
            if (t == 0 || t == 960) {
                song.note(at + t, gm::BASS_DRUM_1);
            }
            if (t == 480 || t == 1440) {
                song.note(at + t, gm::ACOUSTIC_SNARE);
            }
        }
    }
    return song.load();
}

} // namespace tarvelo::testing
