#pragma once

#include <optional>
#include <vector>

#include "trainer/base/bound.h"
#include "trainer/base/play_timing.h"
#include "trainer/chart/chart.h"
#include "trainer/play/dynamics.h"
#include "trainer/play/scoreboard.h"
#include "trainer/practice/practice_session.h"

namespace tarvelo {

// Where the strokes of a play-through are judged. The frame tick hands over every stroke from
// the queue; the scoreboard grades it against the chart, the practice session takes its timing,
// and its verdict becomes the status line.
class Judging {
  public:
    explicit Judging(BoundString& status_line) : status_line_(status_line) {}

    Scoreboard scoreboard;          // the grades and the counters of the play-through
    PracticeSession session;        // its timing figures and its result
    double stroke_correction = 0.0; // seconds each stroke's time stamp is taken earlier
    SongDynamics song_dynamics;     // how hard each note of the loaded song is meant
    std::vector<std::optional<DynamicsVerdict>> verdicts; // per chart note, once judged

    // A stroke of `note` taken at clock reading `ts`, met at the play position of its own time
    // stamp; nothing changes without a song or a play-through. The correction moves the stroke
    // alone: song, picture and offset keep their timing.
    void _on_hit(MidiChart* chart, const PlayTiming& timing, const JudgeScope& scope, int note,
                 double ts);

  private:
    BoundString& status_line_;
};

} // namespace tarvelo
