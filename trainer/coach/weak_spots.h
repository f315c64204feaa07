#pragma once

#include <optional>
#include <span>
#include <vector>

#include "trainer/coach/bar_figures.h"

namespace tarvelo {

// How badly a bar went, over the play-throughs that passed notes of it: the mean of
//   (misses + unplayed) / notes  +  (|mean| + spread) / TIMING_SCALE_MS
// so a bar of missed notes weighs most, and one played loosely or off the beat counts too: a
// bar wholly missed is 1, one hit 50 ms late with a 50 ms spread is 1 as well. Empty where no
// play-through passed a note of the bar (a rest, or a bar never reached).
inline constexpr double TIMING_SCALE_MS = 100.0;
std::vector<std::optional<double>> bar_badness(std::span<const BarRecord> runs);

// A bar is weak from this badness on: two notes in five missed, or played 20 ms late with a
// 20 ms spread.
inline constexpr double WEAK_BADNESS = 0.4;

// A stretch of adjacent weak bars, both ends included, with its badness: the mean over its
// bars.
struct WeakSpot {
    long first_bar = 0;
    long last_bar = 0;
    double badness = 0.0;
    friend bool operator==(const WeakSpot&, const WeakSpot&) = default;
};

// The weak spots of a song from its recorded play-throughs (the caller picks how many of the
// last ones), worst first; spots as bad as each other in song order. A bar that nobody
// played, or one that went well, ends a spot.
std::vector<WeakSpot> weak_spots(std::span<const BarRecord> runs);

} // namespace tarvelo
