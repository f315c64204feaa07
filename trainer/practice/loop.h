#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trainer/chart/chart.h"

namespace tarvelo {

// The loop panel's settings for one song: the section to repeat and the speed trainer that
// raises the tempo as the passes get clean. Kept per song in the practice store.
struct LoopSettings {
    bool on = false;      // "Loop on"
    bool in_bars = true;  // the section counts bars of the chart's grid; else seconds
    double from = 1.0;    // first bar (1 = the first bar), or seconds
    double to = 4.0;      // last bar, included, or seconds
    bool trainer = false; // "Speed trainer"
    int start_tempo = 70; // tempo % of the first pass
    int step = 5;         // tempo % up after a clean pass, down after three failed ones
    int target_tempo = 100;
    int required_accuracy = 90; // % a pass needs to count as clean

    friend bool operator==(const LoopSettings&, const LoopSettings&) = default;

    // The settings as JSON text, and back; text that does not read gives the fallback's values
    // for what is missing or of the wrong type.
    std::string to_json() const;
    static LoopSettings from_json(const std::string& text, const LoopSettings& fallback);
};

// The chart times of the section: bars `from` to `to` (both included) of the bar grid, or the
// seconds, cut to the song. Nothing when it holds no time at all.
std::optional<TimeSpan> section_span(const MidiChart& chart, const LoopSettings& loop);

// Whether sections of the chart are counted in bars: only a chart with a bar grid has bars.
bool counts_in_bars(const MidiChart& chart);

// The bars (1-based, both included) that cover chart times t0 to t1, for a section dragged
// across the highway; the seconds themselves, rounded to tenths, where the chart has no bars.
std::pair<double, double> section_covering(const MidiChart& chart, double t0, double t1);

// The clock readings of a count-in's clicks: one a beat of the song's tempo at the section's
// start (scaled by the speed) before the play position reaches it, within the pre-roll.
std::vector<double> count_in_clicks(const MidiChart& chart, double from, double speed,
                                    double start_ts, double preroll);

// The speed trainer's rule. A clean pass (accuracy at or above the requirement) raises the
// tempo by one step, up to the target; three failed passes in a row lower it by one step, not
// below the start tempo.
struct SpeedTrainer {
    int tempo = 100; // in use
    int failed_in_row = 0;

    struct Outcome {
        int tempo = 100;             // for the next pass
        bool target_reached = false; // a clean pass at the target tempo
    };
    Outcome after_pass(double accuracy, const LoopSettings& loop);
};

// The loop while it runs.
struct LoopRun {
    bool active = false;
    int pass = 0;         // the pass under way, from 1
    TimeSpan span;        // the section's chart times
    double preroll = 0.0; // seconds before every pass
    SpeedTrainer trainer;
    std::vector<double> clicks; // the count-in of the pass under way
};

} // namespace tarvelo
