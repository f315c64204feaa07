#include "trainer/practice/practice_session.h"

#include "trainer/chart/drum_tracks.h"

namespace tarvelo {

void PracticeSession::begin(const MidiChart& chart, std::optional<TimeSpan> section) {
    active_ = true;
    figures_ = TimingFigures{};
    dynamics_ = DynamicsFigures{};
    bars_.begin(chart);
    section_ = section;
    swept_ = 0;
    if (section_) {
        while (swept_ < chart.events.size() && chart.events[swept_].t < section_->from) {
            ++swept_;
        }
    }
    unplayed_.assign(chart.events.size(), 0);
}

void PracticeSession::judged(const Judgement& judgement,
                             const std::optional<StrokeDynamics>& dynamics) {
    if (!active_) {
        return;
    }
    figures_.count(judgement);
    if (dynamics && judgement.kind == Judgement::Kind::graded) {
        dynamics_.count(judgement.lane, *dynamics);
    }
    // A stroke stamped in time but judged a tick later may grade a note the sweep had just
    // given up on.
    if (judgement.kind != Judgement::Kind::graded) {
        return;
    }
    if (judgement.event < unplayed_.size() && unplayed_[judgement.event] != 0) {
        unplayed_[judgement.event] = 0;
        figures_.uncount_unplayed(judgement.lane);
        bars_.uncount_unplayed(judgement.event);
    }
    bars_.graded(judgement.event, judgement.error * 1000.0, judgement.grade == Grade::miss);
}

void PracticeSession::sweep(const MidiChart& chart, const JudgeScope& scope, double cur) {
    if (!active_ || unplayed_.size() != chart.events.size()) {
        return;
    }
    const DrumTrackFilter drums(scope.drum_tracks, chart.drum_channel_tracks);
    for (; swept_ < chart.events.size() && cur - chart.events[swept_].t > UNPLAYED_AFTER;
         ++swept_) {
        const NoteEvent& ev = chart.events[swept_];
        if (section_ && ev.t >= section_->to) {
            break; // past the section: nobody's to play in this pass
        }
        if (ev.judged || !drums.takes_part(ev) || ev.lane < 0 ||
            ev.lane >= static_cast<int>(LANE_ORDER.size()) ||
            scope.muted_notes.count(LANE_ORDER[static_cast<std::size_t>(ev.lane)]) > 0) {
            continue;
        }
        unplayed_[swept_] = 1;
        figures_.count_unplayed(ev.lane);
        bars_.unplayed(swept_);
    }
}

bool PracticeSession::past_the_end(const MidiChart& chart, double cur) const {
    return active_ && !chart.events.empty() && cur > chart.events.back().t + END_AFTER;
}

std::optional<PlayResult> PracticeSession::take_result(const ResultContext& context) {
    if (!active_) {
        return std::nullopt;
    }
    active_ = false;
    if (figures_.total().graded() == 0) {
        return std::nullopt;
    }
    PlayResult result = result_of(figures_, dynamics_, context);
    result.bars = bars_.record();
    return result;
}

namespace {

std::optional<DynamicsResult> dynamics_result(const LaneDynamicsFigures& f) {
    if (f.judged == 0) {
        return std::nullopt;
    }
    return DynamicsResult{f.judged, f.accuracy(), f.evenness(), f.too_soft, f.too_loud};
}

} // namespace

PlayResult result_of(const TimingFigures& figures, const DynamicsFigures& dynamics,
                     const ResultContext& context) {
    PlayResult r;
    r.song = context.song;
    r.length = context.length;
    r.tempo = context.tempo;
    r.offset_ms = context.offset_ms;
    r.correction_ms = context.correction_ms;
    const LaneFigures& total = figures.total();
    r.perfect = total.grades[0];
    r.great = total.grades[1];
    r.good = total.grades[2];
    r.miss = total.grades[3];
    r.extra = total.extra;
    r.unplayed = total.unplayed;
    r.score = figures.counters().score;
    r.max_combo = figures.counters().max_combo;
    r.accuracy = total.accuracy();
    r.dynamics = dynamics_result(dynamics.total());
    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        const LaneFigures& lane = figures.lane(static_cast<int>(i));
        if (lane.graded() > 0) {
            r.lanes.emplace_back(note_label(LANE_ORDER[i]),
                                 LaneTiming{lane.graded(), lane.mean_ms(), lane.spread_ms(),
                                            dynamics_result(dynamics.lane(static_cast<int>(i)))});
        }
    }
    return r;
}

} // namespace tarvelo
