#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/play/scoreboard.h"
#include "trainer/practice/bar_tally.h"
#include "trainer/practice/dynamics_figures.h"
#include "trainer/practice/play_result.h"
#include "trainer/practice/timing_figures.h"

namespace tarvelo {

// What a result records beside the figures.
struct ResultContext {
    std::string song;      // song file name
    double length = 0.0;   // song length in seconds
    int tempo = 100;       // tempo % in use
    int offset_ms = 0;     // the settings' offset
    int correction_ms = 0; // the stroke latency correction in use
};

// One play-through as practice sees it: its timing figures, the notes that went by unstruck,
// and the rule that records it once, at Stop or two seconds past the chart's last note,
// whichever comes first, and not at all without a graded stroke.
class PracticeSession {
  public:
    // A note counts as unplayed once the play position is this far past it and it is still open.
    static constexpr double UNPLAYED_AFTER = 0.15;
    // The play-through is over this long after the chart's last note.
    static constexpr double END_AFTER = 2.0;

    // A new play-through of the chart, or a new pass over a section of it: the figures start
    // from zero, and only the section's notes can go by unplayed.
    void begin(const MidiChart& chart, std::optional<TimeSpan> section = std::nullopt);
    // The play-through ends without a result (a song load in the middle of it).
    void abandon() { active_ = false; }
    bool active() const { return active_; }

    // A stroke as the scoreboard judged it; with its dynamics where the song has dynamics and
    // the stroke a velocity (a graded stroke only).
    void judged(const Judgement& judgement,
                const std::optional<StrokeDynamics>& dynamics = std::nullopt);
    // Counts the notes of the chart that the position `cur` has left behind unstruck; notes of
    // other tracks than the drum tracks and of muted lanes are nobody's to play.
    void sweep(const MidiChart& chart, const JudgeScope& scope, double cur);
    // Whether the position has passed the chart's last note by END_AFTER.
    bool past_the_end(const MidiChart& chart, double cur) const;

    // The play-through's result, once: nothing while none is active, after it was taken, or
    // when no stroke was graded. The play-through ends with it.
    std::optional<PlayResult> take_result(const ResultContext& context);

    const TimingFigures& figures() const { return figures_; }
    const DynamicsFigures& dynamics() const { return dynamics_; }
    // The play-through's figures bar by bar so far.
    BarRecord bars() const { return bars_.record(); }

  private:
    bool active_ = false;
    TimingFigures figures_;
    DynamicsFigures dynamics_;
    BarTally bars_;
    std::optional<TimeSpan> section_; // the looped section of a pass
    std::size_t swept_ = 0;           // notes before this index have been looked at
    std::vector<char> unplayed_;      // per note: counted as unplayed in this play-through
};

// The figures as a result: counts, score, accuracy and the lanes' timing and dynamics.
PlayResult result_of(const TimingFigures& figures, const DynamicsFigures& dynamics,
                     const ResultContext& context);

} // namespace tarvelo
