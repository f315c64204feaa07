#pragma once

#include "trainer/practice/play_result.h"

namespace SQLite {
class Statement;
} // namespace SQLite

namespace tarvelo::history {

inline constexpr const char* INSERT_RESULT =
    "INSERT INTO results (unix_time, song, length, tempo, offset_ms, correction_ms, perfect, "
    "great, good, miss, extra, unplayed, score, max_combo, accuracy, pass, section_unit, "
    "section_from, section_to, dyn_judged, dyn_accuracy, evenness, too_soft, too_loud) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* INSERT_LANE =
    "INSERT INTO lane_timing (result_id, position, lane, count, mean_ms, spread_ms, dyn_judged, "
    "dyn_accuracy, evenness, too_soft, too_loud) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* INSERT_BAR =
    "INSERT INTO bar_figures (result_id, bar, notes, misses, unplayed, mean_ms, spread_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

// Binds a result to INSERT_RESULT, stamped with the current time where its unix_time is 0.
void bind_result(SQLite::Statement& insert, const PlayResult& r);

// One row of a query over RESULT_COLUMNS, without its lanes.
PlayResult read_result(const SQLite::Statement& q);

// Binds the five dynamics columns from `first` on (NULL for none).
void bind_dynamics(SQLite::Statement& statement, int first, const std::optional<DynamicsResult>& d);
// The five dynamics columns from `first` on.
std::optional<DynamicsResult> read_dynamics(const SQLite::Statement& q, int first);

} // namespace tarvelo::history
