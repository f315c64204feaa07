/*
 * Keeps only a count, a sum and a sum of squares per bar, from which record() works out mean and
 * spread; until reset() sizes the bars, add() drops every stroke.
 */
#include "trainer/playback/bar_tally.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

void BarTally::reset(std::size_t bars) {
    bars_.assign(bars, Sums{});
}

void BarTally::add(long bar, double error_ms) {
    if (bar < 0 || static_cast<std::size_t>(bar) >= bars_.size()) {
        return;
    }
    Sums& s = bars_[static_cast<std::size_t>(bar)];
    ++s.strokes;
    s.sum += error_ms;
    s.squares += error_ms * error_ms;
}

BarRecord BarTally::record() const {
    BarRecord out;
    out.reserve(bars_.size());
    for (const Sums& s : bars_) {
        BarFigures f;
        f.notes = s.strokes;
        if (s.strokes > 0) {
            f.mean_ms = s.sum / s.strokes;
            // Errors 10 and 20: 250 - 15 * 15 = 25, spread 5; max() absorbs rounding below zero.
            f.spread_ms = std::sqrt(std::max(0.0, s.squares / s.strokes - f.mean_ms * f.mean_ms));
        }
        out.push_back(f);
    }
    return out;
}

} // namespace tarvelo
