#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trainer/coach/bar_figures.h"
#include "trainer/coach/feel.h"
#include "trainer/coach/gap_click.h"

namespace tarvelo {

// The timing of a play-through with the gap click, the heard bars and the silent ones apart:
// the strokes are judged in both, and the silent bars show the drummer's own clock.
struct GapTiming {
    ErrorFigures heard;
    ErrorFigures silent;
};
GapTiming gap_timing(const BarRecord& bars, const GapPlan& plan);

// How the error moved through one stretch of silent bars: the slope, in ms per bar, of the
// bars' mean errors from the last heard bar before the stretch (where the click left the
// drummer) through the silent bars, by least squares over the bars that had graded strokes.
// Positive: the drummer drifted late (slowed down). Empty with fewer than two such bars.
struct SilentStretch {
    long first_bar = 0;
    long last_bar = 0;
    std::optional<double> drift_ms_per_bar;
};
std::vector<SilentStretch> silent_drift(const BarRecord& bars, const GapPlan& plan);

// The figures as the Timing window shows them, a line each: "Heard bars: +4 ms ±9 ms, 32
// strokes", "Silent bars: ...", then a line per silent stretch, "Bars 3-4 silent: drifting
// +3.5 ms per bar" (bars counted from 1), or "... too few strokes to tell" where no drift
// could be drawn.
std::vector<std::string> gap_timing_lines(const GapTiming& timing,
                                          const std::vector<SilentStretch>& stretches);

} // namespace tarvelo
