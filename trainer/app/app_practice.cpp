#include <cmath>

#include "common/text.h"
#include "trainer/app/app.h"

namespace tarvelo {

namespace {

constexpr const char* CORRECTION_KEY = "correction_ms";

} // namespace

// The stroke latency correction lives in the practice history, never in the settings file.
void App::load_stroke_correction() {
    if (env_.practice == nullptr) {
        return;
    }
    if (const auto ms = env_.practice->preference(CORRECTION_KEY)) {
        if (const auto v = parse_whole_number(*ms); v && !v->clamped) {
            playback_.set_stroke_correction(static_cast<double>(v->value) / 1000.0);
        }
    }
}

CorrectionSuggestion App::suggest_correction() const {
    return tarvelo::suggest_correction(figures());
}

void App::set_stroke_correction(int ms) {
    playback_.set_stroke_correction(ms / 1000.0);
    if (env_.practice != nullptr) {
        env_.practice->set_preference(CORRECTION_KEY, std::to_string(ms));
    }
}

int App::stroke_correction_ms() const {
    return playback_.stroke_correction_ms();
}

std::optional<PlayResult> App::record_result() {
    auto result = playback_.take_result();
    if (!result || env_.practice == nullptr) {
        return result;
    }
    if (loop_run().active) {
        const LoopSettings& loop = fields_.loop.get();
        result->pass = loop_run().pass;
        result->section = LoopSection{loop.in_bars, loop.from, loop.to};
    }
    env_.practice->record(*result);
    refresh_bar_marks();
    host().result_recorded();
    return result;
}

} // namespace tarvelo
