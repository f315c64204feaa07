#include <cmath>

#include "common/text.h"
#include "trainer/app/app.h"

namespace tarvelo {

namespace {

constexpr const char* CORRECTION_KEY = "correction_ms";

int whole_ms(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

} // namespace

// The stroke latency correction lives in the practice history, never in the settings file.
void App::load_stroke_correction() {
    if (env_.practice == nullptr) {
        return;
    }
    if (const auto ms = env_.practice->preference(CORRECTION_KEY)) {
        if (const auto v = parse_whole_number(*ms); v && !v->clamped) {
            judging_.stroke_correction = static_cast<double>(v->value) / 1000.0;
        }
    }
}

CorrectionSuggestion App::suggest_correction() const {
    return tarvelo::suggest_correction(figures());
}

void App::set_stroke_correction(int ms) {
    judging_.stroke_correction = ms / 1000.0;
    if (env_.practice != nullptr) {
        env_.practice->set_preference(CORRECTION_KEY, std::to_string(ms));
    }
}

int App::stroke_correction_ms() const {
    return whole_ms(judging_.stroke_correction);
}

void App::follow_practice(double cur) {
    const std::optional<MidiChart>& chart = song_.chart;
    if (!chart || !transport_.timing.start_ts) {
        return;
    }
    PracticeSession& session = judging_.session;
    session.sweep(*chart, JudgeScope{song_.drum_tracks, song_.muted_notes}, cur);
    if (loop_run_.active) {
        // A pass is over once its last notes can no longer be struck.
        if (cur > loop_run_.span.to + PracticeSession::UNPLAYED_AFTER) {
            end_pass();
        }
    } else if (session.past_the_end(*chart, cur)) {
        record_result();
    }
}

void App::record_result() {
    if (!song_.chart) {
        return;
    }
    const PlayTiming& timing = transport_.timing;
    auto result = judging_.session.take_result(ResultContext{
        song_.loaded_song, song_.chart->length, static_cast<int>(std::lround(timing.speed * 100.0)),
        whole_ms(timing.offset), stroke_correction_ms()});
    if (!result || env_.practice == nullptr) {
        return;
    }
    if (loop_run_.active) {
        const LoopSettings& loop = fields_.loop.get();
        result->pass = loop_run_.pass;
        result->section = LoopSection{loop.in_bars, loop.from, loop.to};
    }
    env_.practice->record(*result);
    host().result_recorded();
}

} // namespace tarvelo
