#pragma once

#include <filesystem>
#include <string>

namespace tarvelo {

// Renames a history file that cannot be used, with its -wal and -shm companions, to the first
// free name of "<name>.bad", "<name>.bad-2", "<name>.bad-3", ... and returns that name.
// Throws std::filesystem::filesystem_error where the file cannot be moved, or where a
// companion can neither be moved nor removed.
std::filesystem::path move_aside(const std::filesystem::path& db);

// The database's file with a suffix appended ("-wal", "-shm", "-journal", ".bad").
std::filesystem::path companion(std::filesystem::path db, const std::string& suffix);

// The path as an SQLite URI ending in the query ("immutable=1"), for any platform's path.
std::string sqlite_uri(const std::filesystem::path& path, const std::string& query);

} // namespace tarvelo
