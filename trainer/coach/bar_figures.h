#pragma once

#include <vector>

namespace tarvelo {

// What one bar came to in one recorded play-through.
struct BarFigures {
    int notes = 0;    // notes of the bar gone by: graded or unplayed
    int misses = 0;   // graded Miss
    int unplayed = 0; // gone by unstruck
    // Mean and spread (standard deviation) of the signed errors of its graded strokes, the
    // notes less the unplayed ones; in ms, negative: early.
    double mean_ms = 0.0;
    double spread_ms = 0.0;

    int graded() const { return notes - unplayed; }
    friend bool operator==(const BarFigures&, const BarFigures&) = default;
};

// The bars of one play-through, the song's first bar at index 0. A play-through stopped early
// holds fewer bars.
using BarRecord = std::vector<BarFigures>;

} // namespace tarvelo
