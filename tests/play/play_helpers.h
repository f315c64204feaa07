#pragma once

#include <set>
#include <string>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/play/scoreboard.h"

namespace tarvelo::testing {

// One note of a hand-made chart: time, note as written (folded here), track.
struct NoteSpec {
    double t;
    int note;
    int track = 0;
};

// A chart of the given notes, in the given order (callers list them in chart order).
inline MidiChart chart_of(const std::vector<NoteSpec>& notes) {
    MidiChart chart;
    for (const NoteSpec& n : notes) {
        NoteEvent ev;
        ev.t = n.t;
        ev.note = fold_note(n.note);
        ev.lane = lane_of(ev.note);
        ev.channel = 9;
        ev.track = n.track;
        chart.events.push_back(ev);
        if (n.t > chart.length) {
            chart.length = n.t;
        }
    }
    return chart;
}

// A scoreboard over a hand-made chart, with the drum tracks and lane mutes judging reads, and
// the status line the judgements would write.
struct Judged {
    explicit Judged(const std::vector<NoteSpec>& notes) : chart(chart_of(notes)) {}
    Judgement hit(int note, double cur) {
        const Judgement judgement =
            board.judge(chart, JudgeScope{drum_tracks, muted_notes}, note, cur);
        if (const auto text = judgement.status_text()) {
            status = *text;
        }
        return judgement;
    }
    MidiChart chart;
    std::set<int> drum_tracks;
    std::set<int> muted_notes;
    Scoreboard board;
    std::string status;
};

} // namespace tarvelo::testing
