/*
 * Judges single drum strokes against a chart and keeps the score of the play-through. A stroke's
 * note is folded to its lane, dropped if muted or without a lane, then matched to the nearest open
 * note through a per-lane index; the outcome is written into the chart's event and passed to the
 * counters. The index is built on the first stroke that needs it and kept between strokes, so
 * whatever opens notes again must also discard it.
 */
#include "trainer/play/scoreboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "trainer/chart/lane_pairs.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/play/judge_index.h"

namespace tarvelo {

namespace {

// The timing error in whole milliseconds with its sign, rounded to nearest (ties to even).
std::string signed_ms(double d) {
    char buf[64];
    // snprintf returns the full length even when the text was cut, so a huge error gets a second
    // pass into a string of the right size.
    const int len = std::snprintf(buf, sizeof buf, "%+.0f", d * 1000.0);
    if (len >= 0 && static_cast<std::size_t>(len) < sizeof buf) {
        return buf;
    }
    std::string big(static_cast<std::size_t>(std::max(len, 0)) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%+.0f", d * 1000.0);
    big.pop_back();
    return big;
}

} // namespace

std::string_view grade_text(Grade grade) {
    // Indexed by the enumerator's value, so the order must follow Grade.
    static constexpr std::array<std::string_view, 4> TEXTS = {"Perfect", "Great", "Good", "Miss"};
    return TEXTS[static_cast<std::size_t>(grade)];
}

Grade grade_for(double abs_error) {
    if (abs_error <= JPERF) {
        return Grade::perfect;
    }
    if (abs_error <= JGREAT) {
        return Grade::great;
    }
    if (abs_error <= JGOOD) {
        return Grade::good;
    }
    return Grade::miss;
}

long long grade_points(Grade grade) {
    static constexpr std::array<long long, 4> POINTS = {300, 200, 100, 0};
    return POINTS[static_cast<std::size_t>(grade)];
}

std::optional<std::string> Judgement::status_text() const {
    switch (kind) {
    case Kind::dropped:
        return std::nullopt;
    case Kind::extra:
        return "Extra hit " + note_label(note);
    case Kind::graded:
        break;
    }
    // The format writes a sign in any case, so an error of -0.02 s reads "+20 ms".
    return std::string(grade_text(grade)) + " " + note_label(note) +
           " dt=" + signed_ms(std::abs(error)) + " ms";
}

void ScoreCounters::count(const Judgement& judgement) {
    if (judgement.kind == Judgement::Kind::dropped) {
        return;
    }
    // An extra hit breaks the combo but does not count as a miss.
    if (judgement.kind == Judgement::Kind::extra || judgement.grade == Grade::miss) {
        combo = 0;
        if (judgement.kind == Judgement::Kind::graded) {
            ++misses;
        }
        return;
    }
    ++combo;
    max_combo = std::max(max_combo, combo);
    ++hits;
    // The combo already includes this stroke: from zero, a Perfect gives 300 + 1 + 0 = 301 and a
    // Great after it 200 + 2 + 1 = 203, together 504.
    score += grade_points(judgement.grade) + combo + combo / 2; // combo x 1.5, rounded down
}

std::string ScoreCounters::stats_line() const {
    return "Score: " + std::to_string(score) + "   Combo: " + std::to_string(combo) +
           "   Max: " + std::to_string(max_combo) + "   Hits: " + std::to_string(hits) +
           "   Miss: " + std::to_string(misses);
}

// Defined here, where LaneNoteIndex is complete, because the unique_ptr member must be able to
// delete it.
Scoreboard::Scoreboard() = default;
Scoreboard::~Scoreboard() = default;

Judgement Scoreboard::judge(MidiChart& chart, const JudgeScope& scope, int note, double cur) {
    Judgement out;
    out.note = fold_note(note);
    if (scope.muted_notes.count(out.note) > 0) {
        return out;
    }
    out.stroke_lane = lane_of(out.note);
    if (out.stroke_lane < 0) {
        return out;
    }
    const int paired_note = chart.paired_lanes ? paired_lane_note(out.note) : out.note;
    if (scope.muted_notes.count(paired_note) > 0) {
        return out;
    }
    out.lane = lane_of(paired_note);

    std::vector<NoteEvent>& events = chart.events;
    std::optional<LaneNoteIndex::Found> best;
    // The second round runs on a fresh index and overwrites any result the first one left before
    // throwing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!index_ || !index_->built_for(chart, scope.drum_tracks, scope.section)) {
            index_ = std::make_unique<LaneNoteIndex>(chart, scope.drum_tracks, scope.section);
        }
        try {
            best = index_->nearest_open(events, out.stroke_lane, cur);
            if (out.lane != out.stroke_lane) {
                const auto on_pair = index_->nearest_open(events, out.lane, cur);
                // With cur at 1.04, an own-lane note at 1.00 loses to a cymbal note at 1.06: 0.04
                // against 0.02.
                if (on_pair && (!best || on_pair->d < best->d ||
                                (on_pair->d == best->d && on_pair->event < best->event))) {
                    best = on_pair;
                }
            }
            break;
        } catch (const LaneNoteIndex::StaleIndex&) {
            index_.reset(); // the chart was swapped in place: index it afresh
        }
    }

    // Written as "not within" so that a position that is no number is an Extra hit too.
    if (!best || !(best->d <= JMISS)) {
        out.kind = Judgement::Kind::extra;
        counters.count(out);
        return out;
    }

    out.kind = Judgement::Kind::graded;
    out.grade = grade_for(best->d);
    out.event = best->event;
    out.lane = best->lane;
    NoteEvent& ev = events[best->event];
    out.error = cur - ev.t;
    // A graded Miss uses up its note too, so the next stroke cannot meet it again.
    ev.judged = true;
    ev.result = grade_text(out.grade);
    ev.user_dt = best->d;
    index_->take(*best);
    counters.count(out);
    return out;
}

namespace {

void open_again(NoteEvent& ev) {
    ev.judged = false;
    ev.result.clear();
    ev.user_dt = 0.0;
}

} // namespace

void Scoreboard::reset(MidiChart* chart) {
    counters = ScoreCounters{};
    if (chart != nullptr) {
        for (NoteEvent& ev : chart->events) {
            open_again(ev);
        }
    }
    // Positions closed in the index never open again, and built_for() would still accept it, since
    // the events' address and size are unchanged.
    index_.reset();
}

void Scoreboard::reopen(MidiChart& chart, const std::optional<TimeSpan>& section) {
    for (NoteEvent& ev : chart.events) {
        // Notes outside the section keep their grades.
        if (!section || section->contains(ev.t)) {
            open_again(ev);
        }
    }
    index_.reset();
}

} // namespace tarvelo
