#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trainer/chart/chart.h"

namespace tarvelo {

class LaneNoteIndex;

// A graded stroke's grade, by its timing error.
enum class Grade { perfect, great, good, miss };

// "Perfect", "Great", "Good" or "Miss", as shown and as kept on a judged note.
std::string_view grade_text(Grade grade);
// The grade of an absolute timing error in seconds; each window includes its upper bound.
// An error beyond the Miss window is no grade at all (see Scoreboard::judge).
Grade grade_for(double abs_error);
// Points before the combo bonus: 300, 200, 100, 0.
long long grade_points(Grade grade);

// What judging made of one stroke.
struct Judgement {
    enum class Kind {
        dropped, // no lane, or a muted one: nothing changes
        extra,   // no open note of its lane within the Miss window: the combo breaks
        graded,  // a note was judged
    };
    Kind kind = Kind::dropped;
    int note = 0;              // the stroke's note, folded onto its lane note where it has one
    // Lane index (extra and graded): the lane the stroke is judged on, that of the note it
    // judged. In a chart with paired lanes a tom's stroke is judged on its cymbal's lane.
    int lane = -1;
    int stroke_lane = -1;      // the lane of the pad struck (extra and graded)
    Grade grade = Grade::miss; // graded only
    double error = 0.0;        // graded only: play position minus note time; negative = early
    std::size_t event = 0;     // graded only: the judged note's index in the chart's events

    // The status line it writes ("Perfect Snare dt=+20 ms", "Extra hit Snare"); nothing for a
    // dropped stroke. The error is shown unsigned: early and late read alike there.
    std::optional<std::string> status_text() const;
};

// The running counters of a play-through.
struct ScoreCounters {
    long long score = 0;     // points
    long long combo = 0;     // current run of non-Miss grades
    long long max_combo = 0; // longest run reached
    long long hits = 0;      // Perfect, Great and Good grades
    long long misses = 0;    // Miss grades

    // Adds a judgement: points with the combo bonus, or a broken combo.
    void count(const Judgement& judgement);
    // "Score: 504   Combo: 2   Max: 2   Hits: 2   Miss: 0"
    std::string stats_line() const;
};

// Which notes a stroke can meet: those of the drum tracks (every track while none is set), and
// no stroke at all on a muted lane; while a section is practised, only the section's notes.
struct JudgeScope {
    const std::set<int>& drum_tracks;
    const std::set<int>& muted_notes;
    std::optional<TimeSpan> section = std::nullopt;
};

// Judging and scoring of one chart's notes: each stroke meets the nearest open note of its lane,
// found through a per-lane index of the note times, and the counters follow the grades. In a
// chart with paired lanes a stroke of a pair (LANE_PAIRS) meets the nearest open note of its
// own lane or of its pair's cymbal lane, whichever is nearer, the earlier in chart order among
// equals; a muted cymbal lane mutes its tom's strokes too.
class Scoreboard {
  public:
    Scoreboard();
    ~Scoreboard();
    Scoreboard(const Scoreboard&) = delete;
    Scoreboard& operator=(const Scoreboard&) = delete;

    ScoreCounters counters;

    // Judges a stroke of `note` at play position `cur` against the chart's open notes, marks the
    // note it grades and counts the outcome.
    Judgement judge(MidiChart& chart, const JudgeScope& scope, int note, double cur);

    // A fresh play of the chart: counters to zero and every note open again.
    void reset(MidiChart* chart);
    // Another play-through, or another pass over a section: the notes (the section's alone
    // where one is given) open again; the counters run on.
    void reopen(MidiChart& chart, const std::optional<TimeSpan>& section = std::nullopt);

  private:
    std::unique_ptr<LaneNoteIndex> index_;
};

} // namespace tarvelo
