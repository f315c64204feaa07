#include "trainer/practice/judging.h"

namespace tarvelo {

void Judging::_on_hit(MidiChart* chart, const PlayTiming& timing, const JudgeScope& scope, int note,
                      double ts, int velocity, const KitMap* kit) {
    if (!timing.start_ts || chart == nullptr) {
        return;
    }
    const Judgement judgement =
        scoreboard.judge(*chart, scope, note, timing.position(ts - stroke_correction));
    std::optional<StrokeDynamics> dynamics;
    if (judgement.kind == Judgement::Kind::graded && velocity > 0 && kit != nullptr &&
        song_dynamics.present) {
        const Dynamics intended = song_dynamics.at(judgement.event);
        const Dynamics played = played_dynamics(*kit, judgement.stroke_lane, velocity);
        dynamics = StrokeDynamics{intended, velocity, dynamics_verdict(intended, played)};
        if (verdicts.size() < chart->events.size()) {
            verdicts.resize(chart->events.size());
        }
        verdicts[judgement.event] = dynamics->verdict;
    }
    session.judged(judgement, dynamics);
    if (const auto text = judgement.status_text()) {
        status_line_.set(*text);
    }
}

void Judging::reset(MidiChart* chart) {
    scoreboard.reset(chart);
    forget_open_verdicts(chart);
}

void Judging::reopen(MidiChart& chart, const std::optional<TimeSpan>& section) {
    scoreboard.reopen(chart, section);
    forget_open_verdicts(&chart);
}

void Judging::forget_open_verdicts(const MidiChart* chart) {
    if (chart == nullptr) {
        verdicts.clear();
        return;
    }
    verdicts.resize(chart->events.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (!chart->events[i].judged) {
            verdicts[i].reset();
        }
    }
}

} // namespace tarvelo
