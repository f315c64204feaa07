#pragma once

#include <cstdint>
#include <vector>

#include "common/midi/message.h"
#include "groovegen/styles.h"

namespace tarvelo::groovegen::test {

// One note-on of a groove track with its place on the grid.
struct Stroke {
    std::int64_t tick = 0;
    long long bar = 0;
    int step = 0;
    int note = 0;
    int velocity = 0;
};

// The note-ons of a track in file order, placed by their absolute ticks.
inline std::vector<Stroke> strokes_of(const std::vector<midi::Message>& track) {
    std::vector<Stroke> out;
    std::int64_t tick = 0;
    for (const midi::Message& m : track) {
        tick += m.delta();
        if (m.is_note_on()) {
            const std::int64_t bar_ticks = std::int64_t{STEPS} * STEP_TICKS;
            out.push_back({tick, tick / bar_ticks, static_cast<int>(tick % bar_ticks / STEP_TICKS),
                           m.note(), m.velocity()});
        }
    }
    return out;
}

} // namespace tarvelo::groovegen::test
