#pragma once

#include <optional>
#include <vector>

#include "trainer/base/bound.h"
#include "trainer/base/play_timing.h"
#include "trainer/chart/chart.h"
#include "trainer/kit/kit_map.h"
#include "trainer/play/dynamics.h"
#include "trainer/play/scoreboard.h"
#include "trainer/practice/practice_session.h"

namespace tarvelo {

// Where the strokes of a play-through are judged. The frame tick hands over every stroke from
// the queue; the scoreboard grades it against the chart, the practice session takes its timing,
// and its verdict becomes the status line. A stroke from the kit also says how hard it came:
// where the song has dynamics, its note gets a dynamics verdict beside the grade.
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
    // alone: song, picture and offset keep their timing. A velocity (1-127, 0: none known) is
    // read through the kit's pads.
    void _on_hit(MidiChart* chart, const PlayTiming& timing, const JudgeScope& scope, int note,
                 double ts, int velocity = 0, const KitMap* kit = nullptr);

    // A fresh chart (counters to zero), another play-through of it or another pass over a
    // section of it (the counters run on): every note that is open again loses its verdict
    // with its grade.
    void reset(MidiChart* chart);
    void reopen(MidiChart& chart, const std::optional<TimeSpan>& section = std::nullopt);

  private:
    void forget_open_verdicts(const MidiChart* chart);

    BoundString& status_line_;
};

} // namespace tarvelo
