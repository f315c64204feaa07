/*
 * Tallies grading results per bar. begin() maps each chart note to a bar index, later calls use
 * that index to adjust running sums, and record() turns the sums into means and spreads. Before
 * begin(), events find no bar and are ignored.
 */
#include "trainer/practice/bar_tally.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

void BarTally::begin(const MidiChart& chart) {
    event_bar_.assign(chart.events.size(), -1);
    bars_.assign(chart.bars.size(), Bar{});
    if (chart.bars.empty()) {
        return;
    }
    for (std::size_t i = 0; i < chart.events.size(); ++i) {
        // A note before the first bar line (a pickup) counts with the first bar.
        const auto after =
            std::upper_bound(chart.bars.begin(), chart.bars.end(), chart.events[i].t);
        // Relies on ascending bar times. With bar lines at 1, 3 and 5, a note at 3 gets index 1.
        event_bar_[i] = std::max(0L, static_cast<long>(after - chart.bars.begin()) - 1);
    }
}

BarTally::Bar* BarTally::bar_of(std::size_t event) {
    if (event >= event_bar_.size() || event_bar_[event] < 0) {
        return nullptr;
    }
    return &bars_[static_cast<std::size_t>(event_bar_[event])];
}

void BarTally::graded(std::size_t event, double error_ms, bool miss) {
    if (Bar* b = bar_of(event)) {
        ++b->notes;
        b->misses += miss ? 1 : 0;
        b->sum_ms += error_ms;
        b->square_sum_ms += error_ms * error_ms;
    }
}

void BarTally::unplayed(std::size_t event) {
    if (Bar* b = bar_of(event)) {
        ++b->notes;
        ++b->unplayed;
    }
}

void BarTally::uncount_unplayed(std::size_t event) {
    if (Bar* b = bar_of(event)) {
        --b->notes;
        --b->unplayed;
    }
}

BarRecord BarTally::record() const {
    std::size_t end = bars_.size();
    // Only trailing bars are cut; empty ones in between stay, so an index still identifies its
    // bar.
    while (end > 0 && bars_[end - 1].notes == 0) {
        --end;
    }
    BarRecord out(end);
    for (std::size_t i = 0; i < end; ++i) {
        const Bar& b = bars_[i];
        BarFigures& f = out[i];
        f.notes = b.notes;
        f.misses = b.misses;
        f.unplayed = b.unplayed;
        const int graded = b.notes - b.unplayed;
        if (graded > 0) {
            f.mean_ms = b.sum_ms / graded;
            // Errors of 10 and 20 give mean 15 and variance 250 - 225 = 25, so spread 5. The clamp
            // keeps rounding from sending a negative value to sqrt.
            f.spread_ms =
                std::sqrt(std::max(0.0, b.square_sum_ms / graded - f.mean_ms * f.mean_ms));
        }
    }
    return out;
}

} // namespace tarvelo
