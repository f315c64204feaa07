#pragma once

// What every chart read from a rhythm-game file must be, whichever reader made it.
#include <cstdlib>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo::fuzz {

inline void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// One drum track on channel 9 whose notes lie on lanes, in time order, within its length.
inline void check_rhythm_chart(const MidiChart& chart) {
    require(chart.track_names.size() == 1 && chart.track_info.size() == 1);
    require(chart.beats.size() <= MidiChart::MAX_GRID_POINTS);
    double last = 0.0;
    for (const NoteEvent& e : chart.events) {
        require(e.channel == 9 && e.track == 0 && lane_of(e.note) == e.lane);
        require(e.t >= last && e.t <= chart.length);
        last = e.t;
    }
    for (const TimedMessage& m : chart.full_events) {
        require(m.msg.channel() == 9 && m.msg.is_note());
    }
}

} // namespace tarvelo::fuzz
