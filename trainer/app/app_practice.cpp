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
            stroke_correction = static_cast<double>(v->value) / 1000.0;
        }
    }
}

CorrectionSuggestion App::suggest_correction() const {
    return tarvelo::suggest_correction(play_session.figures());
}

void App::set_stroke_correction(int ms) {
    stroke_correction = ms / 1000.0;
    if (env_.practice != nullptr) {
        env_.practice->set_preference(CORRECTION_KEY, std::to_string(ms));
    }
}

int App::stroke_correction_ms() const {
    return whole_ms(stroke_correction);
}

void App::follow_practice(double cur) {
    if (!chart || !start_ts) {
        return;
    }
    play_session.sweep(*chart, JudgeScope{drum_tracks, muted_notes}, cur);
    if (loop_run.active) {
        // A pass is over once its last notes can no longer be struck.
        if (cur > loop_run.span.to + PracticeSession::UNPLAYED_AFTER) {
            end_pass();
        }
    } else if (play_session.past_the_end(*chart, cur)) {
        record_result();
    }
}

void App::record_result() {
    if (!chart) {
        return;
    }
    auto result = play_session.take_result(
        ResultContext{loaded_song, chart->length, static_cast<int>(std::lround(speed * 100.0)),
                      whole_ms(offset), stroke_correction_ms()});
    if (!result || env_.practice == nullptr) {
        return;
    }
    if (loop_run.active) {
        result->pass = loop_run.pass;
        result->section = LoopSection{loop.get().in_bars, loop.get().from, loop.get().to};
    }
    env_.practice->record(*result);
    host().result_recorded();
}

} // namespace tarvelo
