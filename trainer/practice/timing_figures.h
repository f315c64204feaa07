#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "trainer/chart/vocabulary.h"
#include "trainer/play/scoreboard.h"

namespace tarvelo {

// What the strokes of one lane, or of all, came to in a play-through.
struct LaneFigures {
    std::array<int, 4> grades{}; // graded strokes by grade: Perfect, Great, Good, Miss
    int extra = 0;               // Extra hits
    int unplayed = 0;            // notes passed unstruck
    double error_sum_ms = 0.0;
    double error_square_sum_ms = 0.0;

    int graded() const { return grades[0] + grades[1] + grades[2] + grades[3]; }
    // Notes done with: graded, or gone by unstruck.
    int passed() const { return graded() + unplayed; }
    // Graded non-Miss notes of the notes passed, in percent; 0 before any note passed.
    double accuracy() const;
    // Mean and spread (standard deviation) of the signed errors in ms; negative = early.
    double mean_ms() const;
    double spread_ms() const;
};

// The timing of a play-through (or of one pass of the loop): per lane and in total, the signed
// errors in a histogram, and the play-through's own score and combo.
class TimingFigures {
  public:
    static constexpr int HISTOGRAM_MS = 150; // errors from -150 to +150 ms
    static constexpr int BIN_MS = 10;
    static constexpr int BINS = 2 * HISTOGRAM_MS / BIN_MS;

    void count(const Judgement& judgement);
    void count_unplayed(int lane);
    // A note counted as unplayed was graded after all (its stroke was on its way).
    void uncount_unplayed(int lane);

    const LaneFigures& lane(int lane) const { return lanes_.at(static_cast<std::size_t>(lane)); }
    const LaneFigures& total() const { return total_; }
    const std::array<int, BINS>& histogram() const { return histogram_; }
    // Every graded stroke's signed error in ms, in the order they came.
    const std::vector<double>& errors_ms() const { return errors_ms_; }
    // Score, combo and max combo of this play-through alone.
    const ScoreCounters& counters() const { return counters_; }

  private:
    std::array<LaneFigures, LANE_ORDER.size()> lanes_{};
    LaneFigures total_;
    std::array<int, BINS> histogram_{};
    std::vector<double> errors_ms_;
    ScoreCounters counters_;
};

// The stroke latency correction the graded strokes suggest: their median signed error, once
// there are enough of them to trust it.
struct CorrectionSuggestion {
    static constexpr int STROKES_NEEDED = 16;
    std::optional<int> ms; // whole ms; positive: the strokes arrive late
    int more_needed = 0;   // graded strokes still missing, while ms is empty

    // "your strokes arrive 40 ms late", "... 12 ms early", "... on time", or how many more
    // graded strokes are needed.
    std::string text() const;
};
CorrectionSuggestion suggest_correction(const TimingFigures& figures);

} // namespace tarvelo
