#pragma once

#include <cstddef>
#include <vector>

#include "trainer/coach/bar_figures.h"

namespace tarvelo {

// The signed errors of a play-through's graded strokes summed per bar of the song, for the
// gap click's figures in heard and silent bars.
class BarTally {
  public:
    // A new play-through of a song of `bars` bars.
    void reset(std::size_t bars);
    // A graded stroke of a note in `bar` (bar_at's index), its error in ms; a note before the
    // first bar or past the last one is in no bar.
    void add(long bar, double error_ms);
    // The bars' figures: each bar's graded strokes as its notes, with their mean and spread.
    BarRecord record() const;

  private:
    struct Sums {
        int strokes = 0;
        double sum = 0.0;
        double squares = 0.0;
    };
    std::vector<Sums> bars_;
};

} // namespace tarvelo
