#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trainer/coach/gap_timing.h"
#include "trainer/coach/bar_figures.h"

namespace tarvelo {

// How hard the strokes came against how hard their notes were meant, where the song has
// dynamics and the strokes a velocity.
struct DynamicsResult {
    int judged = 0;        // strokes with a dynamics verdict
    double accuracy = 0.0; // percent of them with the right dynamics
    double evenness = 0.0; // spread of the velocity over the normal notes; 0 = perfectly even
    int too_soft = 0;
    int too_loud = 0;
    friend bool operator==(const DynamicsResult&, const DynamicsResult&) = default;
};

// Timing of the graded strokes on one lane.
struct LaneTiming {
    int count = 0;          // graded strokes on this lane ("Perfect" to "Miss")
    double mean_ms = 0.0;   // mean signed timing error; negative = early, positive = late
    double spread_ms = 0.0; // standard deviation of the signed error
    std::optional<DynamicsResult> dynamics; // absent: no dynamics judged on this lane
};

// The looped part of a song.
struct LoopSection {
    bool in_bars = true; // bars of the chart's bar grid (1 = first bar), else seconds
    double from = 0.0;
    double to = 0.0;
};

// A play-through with the gap click: the timing in the heard bars and in the silent ones, and
// how the error moved through each silent stretch.
struct GapResult {
    GapTiming timing;
    std::vector<SilentStretch> stretches;
};

// The record of one play-through, or of one pass of the loop.
struct PlayResult {
    std::int64_t id = 0;        // database row id; 0 until stored
    std::int64_t unix_time = 0; // when the result was recorded (seconds since the epoch, UTC)
    std::string song;           // song file name, without folder
    double length = 0.0;        // song length in seconds
    int tempo = 100;            // tempo % in use
    int offset_ms = 0;          // the settings' offset
    int correction_ms = 0;      // stroke latency correction in use
    int perfect = 0, great = 0, good = 0, miss = 0;
    int extra = 0;    // Extra hits
    int unplayed = 0; // notes passed unstruck
    long long score = 0;
    long long max_combo = 0;
    double accuracy = 0.0; // percent: graded non-Miss notes / notes passed
    // Per lane, keyed by the lane label ("Kick", "Snare", ...), in lane order; lanes
    // without graded strokes may be left out.
    std::vector<std::pair<std::string, LaneTiming>> lanes;
    // Absent: the song has no dynamics, or no stroke came with a velocity.
    std::optional<DynamicsResult> dynamics;
    int pass = 0;                       // 0: a whole play-through; 1, 2, ...: a pass of the loop
    std::optional<LoopSection> section; // the loop section of a pass
    std::optional<GapResult> gap;       // absent: the gap click was off
    // Bar by bar, the song's first bar at index 0; empty for a song without bars. A pass of
    // the loop passes notes in its section's bars alone.
    BarRecord bars;
};

// The moment as local time in ISO 8601 with the offset from UTC: "2026-12-15T11:22:33+01:00".
std::string iso_local_time(std::int64_t unix_time);

} // namespace tarvelo
