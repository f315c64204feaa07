#pragma once

#include <stdexcept>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace tarvelo::history {

// The layout this program writes; PRAGMA user_version holds it in the file.
inline constexpr int SCHEMA_VERSION = 4;

// The columns the history reads, in the order its queries list them.
inline constexpr const char* RESULT_COLUMNS =
    "id, unix_time, song, length, tempo, offset_ms, correction_ms, perfect, great, good, miss, "
    "extra, unplayed, score, max_combo, accuracy, pass, section_unit, section_from, section_to, "
    "dyn_judged, dyn_accuracy, evenness, too_soft, too_loud";
inline constexpr const char* LANE_COLUMNS = "result_id, lane, count, mean_ms, spread_ms, "
                                            "dyn_judged, dyn_accuracy, evenness, too_soft, "
                                            "too_loud";
inline constexpr const char* BAR_COLUMNS = "result_id, bar, notes, misses, unplayed, mean_ms, "
                                           "spread_ms";

// A file whose content cannot be used: damaged pages, a layout that is not ours, a schema
// newer than this program knows.
class DamagedFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Looks the file over without writing and returns its schema version. Throws DamagedFile
// where the schema is newer than SCHEMA_VERSION, the pages fail SQLite's quick check, a file
// of the current version lacks a column the history reads, or SQLite cannot make sense of the
// file at all; SQLite::Exception where the trouble lies around the file (locked, unreadable).
int inspect(SQLite::Database& db);

// Failures that come from around the file (locks, memory, the disk, permissions) rather than
// from what it holds. "Out of memory" counts only while SQLite cannot make a small database in
// memory either: it also answers some malformed schemas so.
bool is_trouble_around_the_file(const SQLite::Exception& e);

// Brings an empty or older file up to SCHEMA_VERSION in one transaction; a kill on the way,
// or a result that still lacks a column (DamagedFile), leaves the file as it was.
void migrate(SQLite::Database& db);

} // namespace tarvelo::history
