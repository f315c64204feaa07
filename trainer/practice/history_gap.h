#pragma once

#include <cstdint>

#include "trainer/practice/play_result.h"

namespace SQLite {
class Database;
} // namespace SQLite

namespace tarvelo::history {

struct ResultRows;

// The gap click's figures of a result, in tables of their own beside results: one row of the
// heard and the silent bars' timing per result, and one row per silent stretch.
inline constexpr const char* CREATE_GAP_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS gap_timing (
    result_id INTEGER PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE,
    heard_strokes INTEGER NOT NULL,
    heard_mean_ms REAL NOT NULL,
    heard_spread_ms REAL NOT NULL,
    silent_strokes INTEGER NOT NULL,
    silent_mean_ms REAL NOT NULL,
    silent_spread_ms REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS gap_drift (
    result_id INTEGER NOT NULL REFERENCES results (id) ON DELETE CASCADE,
    first_bar INTEGER NOT NULL,
    last_bar INTEGER NOT NULL,
    drift_ms_per_bar REAL,
    PRIMARY KEY (result_id, first_bar)
) WITHOUT ROWID;
)sql";

// The queries the history reads them with, for the layout check.
inline constexpr const char* GAP_TIMING_QUERY =
    "SELECT result_id, heard_strokes, heard_mean_ms, heard_spread_ms, silent_strokes, "
    "silent_mean_ms, silent_spread_ms FROM gap_timing";
inline constexpr const char* GAP_DRIFT_QUERY =
    "SELECT result_id, first_bar, last_bar, drift_ms_per_bar FROM gap_drift";

// Writes the result's gap figures under its id, inside the caller's transaction.
void write_gap(SQLite::Database& db, std::int64_t id, const GapResult& gap);

// Reads the gap figures of the results a read has gathered.
void read_gaps(const ResultRows& rows);

} // namespace tarvelo::history
