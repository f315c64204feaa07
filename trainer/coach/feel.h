#pragma once

#include <optional>
#include <span>
#include <string>

namespace tarvelo {

// The signed timing errors of one lane in a play-through, in ms (negative: early).
struct ErrorFigures {
    int strokes = 0;
    double mean_ms = 0.0;
    double spread_ms = 0.0; // standard deviation
};
ErrorFigures error_figures(std::span<const double> errors_ms);

// A lane's groove feel: a steady offset from the beat (a push or a lay-back) told apart from
// strokes that scatter around it.
//
// The rule:
//  - steady: |mean| >= 8 ms, and the spread at most 0.6 x |mean| or at most 10 ms: the offset
//    stands out of the scatter, so it is the drummer's feel, not chance. Late is "lays back",
//    early "pushes": "lays back 12 ms, steady", "pushes 9 ms, steady".
//  - scattered: otherwise a spread over 20 ms: "scattered ±25 ms".
//  - an offset of |mean| >= 8 ms with a spread between: the offset without "steady",
//    "lays back 15 ms".
//  - otherwise "on the beat".
// With fewer than FEEL_STROKES strokes there is no feel to tell (nullopt).
inline constexpr int FEEL_STROKES = 8;
inline constexpr double FEEL_OFFSET_MS = 8.0;
inline constexpr double STEADY_SHARE = 0.6;
inline constexpr double STEADY_SPREAD_MS = 10.0;
inline constexpr double SCATTER_SPREAD_MS = 20.0;

enum class Feel { on_the_beat, steady_offset, offset, scattered };
Feel feel_of(const ErrorFigures& f);

// "lays back 12 ms, steady", "scattered ±25 ms", ...; nullopt with too few strokes.
std::optional<std::string> feel_text(const ErrorFigures& f);
// The same after the lane's label: "Snare: lays back 12 ms, steady". `lane` is the index in
// LANE_ORDER.
std::optional<std::string> lane_feel_text(int lane, const ErrorFigures& f);
// The same after a label of the caller's (the lane label a recorded result keeps).
std::optional<std::string> labelled_feel_text(const std::string& label, const ErrorFigures& f);

// What stands for the feel where no lane has enough strokes to tell one.
inline constexpr const char* NO_FEEL_TEXT = "Feel: too few strokes on every lane to tell";

} // namespace tarvelo
