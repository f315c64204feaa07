#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "trainer/practice/play_result.h"

namespace SQLite {
class Database;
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

// The rows of the tables beside results (lanes, bars, gap figures) that belong to the results
// one read has gathered in `out`.
struct ResultRows {
    SQLite::Database& db;
    // " WHERE result_id IN (...)" choosing the rows of the results read, or empty for all;
    // `song` is bound to its parameter where there is one.
    std::string filter;
    const std::optional<std::string>& song;
    const std::unordered_map<std::int64_t, std::size_t>& index; // result id to place in `out`
    std::vector<PlayResult>& out;

    // Runs `query`, whose first column is the result id, over those rows in the order `order`
    // gives, each with its result.
    void each(const std::string& query, const char* order,
              const std::function<void(const SQLite::Statement&, PlayResult&)>& row) const;
};

} // namespace tarvelo::history
