#include <algorithm>
#include <cstdio>
#include <string>

#include "trainer/app/app.h"
#include "trainer/play/judge_index.h"

namespace tarvelo {

struct App::JudgeIndex : LaneNoteIndex {
    using LaneNoteIndex::LaneNoteIndex;
};

namespace {

struct Grade {
    const char* name;
    long long points;
};

// Each window includes its upper bound.
Grade grade_for(double d) {
    if (d <= JPERF) {
        return {"Perfect", 300};
    }
    if (d <= JGREAT) {
        return {"Great", 200};
    }
    if (d <= JGOOD) {
        return {"Good", 100};
    }
    return {"Miss", 0};
}

// The timing error in whole milliseconds with its sign, rounded to nearest (ties to even).
std::string signed_ms(double d) {
    char buf[64];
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

void App::_on_hit(int note, double ts) {
    if (!start_ts || !chart) {
        return;
    }
    const int folded = fold_note(note);
    if (muted_notes.count(folded) > 0) {
        return;
    }
    const int lane = lane_of(folded);
    if (lane < 0) {
        return;
    }
    const double cur = (ts - *start_ts) * speed + offset;

    std::vector<NoteEvent>& events = chart->events;
    std::optional<LaneNoteIndex::Found> best;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!judge_index_ || !judge_index_->built_for(*chart, drum_tracks)) {
            judge_index_ = std::make_shared<JudgeIndex>(*chart, drum_tracks);
        }
        try {
            best = judge_index_->nearest_open(events, lane, cur);
            break;
        } catch (const LaneNoteIndex::StaleIndex&) {
            judge_index_.reset(); // the chart was swapped in place: index it afresh
        }
    }

    // Written as "not within" so that a position that is no number is an Extra hit too.
    if (!best || !(best->d <= JMISS)) {
        combo = 0;
        status_var.set("Extra hit " + note_label(folded));
        return;
    }

    const Grade grade = grade_for(best->d);
    NoteEvent& ev = events[best->event];
    ev.judged = true;
    ev.result = grade.name;
    ev.user_dt = best->d;
    judge_index_->take(*best);

    if (grade.points == 0) {
        combo = 0;
        ++misses;
    } else {
        ++combo;
        max_combo = std::max(max_combo, combo);
        ++hits;
        score += grade.points + combo + combo / 2; // combo x 1.5, rounded down
    }
    status_var.set(std::string(grade.name) + " " + note_label(folded) +
                   " dt=" + signed_ms(best->d) + " ms");
}

} // namespace tarvelo
