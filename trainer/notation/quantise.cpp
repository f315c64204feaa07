#include "trainer/notation/quantise.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::notation {

namespace {

Snap snap_to(double phase, int grid) {
    const int slot = static_cast<int>(std::lround(phase * grid));
    const double error = std::abs(phase - static_cast<double>(slot) / grid);
    return {slot, error, error > GRID_TOLERANCE};
}

double largest_error(std::span<const double> phases, int grid) {
    double largest = 0.0;
    for (const double phase : phases) {
        largest = std::max(largest, snap_to(phase, grid).error);
    }
    return largest;
}

} // namespace

BeatGrid quantise_beat(std::span<const double> phases) {
    // A tiny margin keeps notes on the point both grids share (the beat itself) from choosing
    // triplets by rounding noise.
    constexpr double MARGIN = 1e-9;
    BeatGrid out;
    out.grid = largest_error(phases, TRIPLETS) + MARGIN < largest_error(phases, SIXTEENTHS)
                   ? TRIPLETS
                   : SIXTEENTHS;
    out.snaps.reserve(phases.size());
    for (const double phase : phases) {
        out.snaps.push_back(snap_to(phase, out.grid));
    }
    return out;
}

} // namespace tarvelo::notation
