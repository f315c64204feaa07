#pragma once

#include <vector>

namespace tarvelo {

// One value axis of the History plot: its range and the step of its ticks.
struct AxisScale {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;

    // The tick values: the multiples of step inside the range.
    std::vector<double> ticks() const;
    bool operator==(const AxisScale&) const = default;
};

// The axes of the History plot over `count` play-throughs.
struct HistoryScales {
    AxisScale play_through; // 1..count with a little room on both sides
    AxisScale accuracy;     // always 0..100
    AxisScale score;        // 0 up to a round number at or above the best score, whole steps
    AxisScale tempo;        // whole tens around the tempos played
    bool operator==(const HistoryScales&) const = default;
};

// The smallest of 1, 2, 5 times a power of ten that is at least v (1 for v up to 1).
double nice_ceiling(double v);

// low_tempo and high_tempo: the lowest and highest tempo played (100 when nothing was played).
HistoryScales history_scales(int count, long long top_score, int low_tempo, int high_tempo);

} // namespace tarvelo
