#pragma once

#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace tarvelo::testing {

// One note of a hand-made chart: time, note as written (folded here), track.
struct NoteSpec {
    double t;
    int note;
    int track = 0;
};

// A chart of the given notes, in the given order (callers list them in chart order).
inline MidiChart chart_of(const std::vector<NoteSpec>& notes) {
    MidiChart chart;
    for (const NoteSpec& n : notes) {
        NoteEvent ev;
        ev.t = n.t;
        ev.note = fold_note(n.note);
        ev.lane = lane_of(ev.note);
        ev.channel = 9;
        ev.track = n.track;
        chart.events.push_back(ev);
        if (n.t > chart.length) {
            chart.length = n.t;
        }
    }
    return chart;
}

// An App with a chart in play: start_ts 0, speed 1 and offset 0, so a stroke's time stamp is
// its play position, exactly.
struct PlayingHarness : Harness {
    App& start_playing(const std::vector<NoteSpec>& notes) {
        App& app = start();
        app.chart = chart_of(notes);
        app.start_ts = 0.0;
        app.speed = 1.0;
        app.offset = 0.0;
        return app;
    }
};

} // namespace tarvelo::testing
