#include "trainer/practice/judging.h"

namespace tarvelo {

void Judging::_on_hit(MidiChart* chart, const PlayTiming& timing, const JudgeScope& scope, int note,
                      double ts) {
    if (!timing.start_ts || chart == nullptr) {
        return;
    }
    const Judgement judgement =
        scoreboard.judge(*chart, scope, note, timing.position(ts - stroke_correction));
    session.judged(judgement);
    if (const auto text = judgement.status_text()) {
        status_line_.set(*text);
    }
}

} // namespace tarvelo
