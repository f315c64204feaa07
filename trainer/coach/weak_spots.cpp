/*
 * Scores each bar over the play-throughs, then joins neighbouring bars at or above the threshold
 * into spots and sorts them. The runs may differ in length: the longest sets the number of bars,
 * and each bar is averaged only over the runs that passed notes of it.
 */
#include "trainer/coach/weak_spots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tarvelo {

std::vector<std::optional<double>> bar_badness(std::span<const BarRecord> runs) {
    std::size_t bars = 0;
    for (const BarRecord& run : runs) {
        bars = std::max(bars, run.size());
    }
    std::vector<double> sum(bars, 0.0);
    std::vector<int> counted(bars, 0);
    for (const BarRecord& run : runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            const BarFigures& b = run[i];
            if (b.notes <= 0) {
                continue;
            }
            // Of 8 notes, 2 missed and 1 unplayed make 0.375; a mean of -10 ms with a 15 ms spread
            // adds 0.25, so this run counts 0.625. The cap holds for the faults alone, not for the
            // timing part.
            const double faults =
                std::min(1.0, static_cast<double>(b.misses + b.unplayed) / b.notes);
            sum[i] += faults + (std::abs(b.mean_ms) + b.spread_ms) / TIMING_SCALE_MS;
            ++counted[i];
        }
    }
    std::vector<std::optional<double>> badness(bars);
    for (std::size_t i = 0; i < bars; ++i) {
        if (counted[i] > 0) {
            badness[i] = sum[i] / counted[i];
        }
    }
    return badness;
}

std::vector<WeakSpot> weak_spots(std::span<const BarRecord> runs) {
    const std::vector<std::optional<double>> badness = bar_badness(runs);
    const auto weak = [&](std::size_t i) { return badness[i] && *badness[i] >= WEAK_BADNESS; };
    std::vector<WeakSpot> spots;
    for (std::size_t i = 0; i < badness.size();) {
        if (!weak(i)) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        double sum = 0.0;
        for (; i < badness.size() && weak(i); ++i) {
            sum += *badness[i];
        }
        // The bar at first is known to be weak, so i has moved at least one past it and the
        // divisor is never zero.
        spots.push_back({static_cast<long>(first), static_cast<long>(i - 1),
                         sum / static_cast<double>(i - first)});
    }
    std::stable_sort(spots.begin(), spots.end(),
                     [](const WeakSpot& a, const WeakSpot& b) { return a.badness > b.badness; });
    return spots;
}

} // namespace tarvelo
