/*
 * Boils a list of timing errors down to a mean and a spread, sorts that pair into a feel and puts
 * it into words. The labelled forms only add a prefix to feel_text, so its minimum of strokes
 * holds for them too.
 */
#include "trainer/coach/feel.h"

#include <cmath>
#include <cstddef>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {

ErrorFigures error_figures(std::span<const double> errors_ms) {
    ErrorFigures f;
    f.strokes = static_cast<int>(errors_ms.size());
    if (errors_ms.empty()) {
        return f;
    }
    double sum = 0.0;
    for (const double e : errors_ms) {
        sum += e;
    }
    f.mean_ms = sum / static_cast<double>(errors_ms.size());
    double squares = 0.0;
    for (const double e : errors_ms) {
        squares += (e - f.mean_ms) * (e - f.mean_ms);
    }
    // Divides by the count itself, not one less: errors of 10 and 14 give a mean of 12 and a
    // spread of 2.
    f.spread_ms = std::sqrt(squares / static_cast<double>(errors_ms.size()));
    return f;
}

Feel feel_of(const ErrorFigures& f) {
    const double offset = std::abs(f.mean_ms);
    // Tested before the scatter limit, because a large offset may be steady with a wide spread: a
    // mean of 40 with a spread of 22 is within 0.6 x 40 = 24, though 22 is over 20.
    if (offset >= FEEL_OFFSET_MS &&
        (f.spread_ms <= STEADY_SHARE * offset || f.spread_ms <= STEADY_SPREAD_MS)) {
        return Feel::steady_offset;
    }
    if (f.spread_ms > SCATTER_SPREAD_MS) {
        return Feel::scattered;
    }
    return offset >= FEEL_OFFSET_MS ? Feel::offset : Feel::on_the_beat;
}

std::optional<std::string> feel_text(const ErrorFigures& f) {
    // feel_of does not look at the stroke count, so it is checked here first.
    if (f.strokes < FEEL_STROKES) {
        return std::nullopt;
    }
    const auto ms = [](double v) { return std::to_string(std::lround(std::abs(v))) + " ms"; };
    const std::string direction = f.mean_ms > 0.0 ? "lays back " : "pushes ";
    switch (feel_of(f)) {
    case Feel::steady_offset:
        return direction + ms(f.mean_ms) + ", steady";
    case Feel::offset:
        return direction + ms(f.mean_ms);
    case Feel::scattered:
        return "scattered \u00b1" + ms(f.spread_ms);
    case Feel::on_the_beat:
        break;
    }
    return "on the beat";
}

std::optional<std::string> lane_feel_text(int lane, const ErrorFigures& f) {
    if (lane < 0 || static_cast<std::size_t>(lane) >= LANE_ORDER.size()) {
        return std::nullopt;
    }
    return labelled_feel_text(note_label(LANE_ORDER[static_cast<std::size_t>(lane)]), f);
}

std::optional<std::string> labelled_feel_text(const std::string& label, const ErrorFigures& f) {
    std::optional<std::string> text = feel_text(f);
    if (!text) {
        return std::nullopt;
    }
    return label + ": " + *text;
}

} // namespace tarvelo
