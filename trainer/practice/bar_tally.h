#pragma once

#include <cstddef>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/coach/bar_figures.h"

namespace tarvelo {

// The figures of a play-through bar by bar, as the strokes are judged and the notes go by.
// A chart without a bar grid has no bars to count.
class BarTally {
  public:
    // A fresh count over the chart's bars.
    void begin(const MidiChart& chart);
    // The note `event` of the chart was graded, `error_ms` off its time.
    void graded(std::size_t event, double error_ms, bool miss);
    void unplayed(std::size_t event);
    // A note counted as unplayed was graded after all.
    void uncount_unplayed(std::size_t event);

    // The bars from the song's first up to the last one that passed a note.
    BarRecord record() const;

  private:
    struct Bar {
        int notes = 0;
        int misses = 0;
        int unplayed = 0;
        double sum_ms = 0.0;
        double square_sum_ms = 0.0;
    };
    Bar* bar_of(std::size_t event);

    std::vector<long> event_bar_; // per chart note: its bar, -1 without a grid
    std::vector<Bar> bars_;
};

} // namespace tarvelo
