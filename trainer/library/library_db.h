#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/app_dirs.h"
#include "trainer/library/song_record.h"

namespace SQLite {
class Database;
} // namespace SQLite

namespace tarvelo::library {

// The index beside the practice history: config_dir / "Tarvelo-library.sqlite".
std::filesystem::path library_path(const AppDirs& dirs);

// The index cannot be opened or written for reasons around the file (a read-only folder, a
// full disk, a lock); what() says why and names the file.
class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The layout this program writes; PRAGMA user_version holds it in the file.
inline constexpr int LIBRARY_SCHEMA_VERSION = 1;

// The columns of a row, in the order the index lists them: every one may be sorted by.
extern const std::vector<std::string> SONG_COLUMNS;

// What the index knows of a song before it is read again.
struct StoredStamp {
    SongStamp stamp;
    std::int64_t date_added = 0;
    bool audio = false;
    bool stems = false;
};

// A song's audio marks, looked up anew at every walk.
struct AudioMarks {
    std::string key;
    bool audio = false;
    bool stems = false;
};

// The song index: one SQLite file of one row per song. It only caches what the song folder
// holds, so a file that is damaged, not ours or of another schema version is moved aside
// (to the first free "<name>.bad", "<name>.bad-2", ...), said on the console, and started
// anew. Used on one thread.
class LibraryDb {
  public:
    using Console = std::function<void(const std::string&)>;

    // Opens the index at path, creating it (with its folder) where missing. Throws
    // LibraryError where no index can be had there.
    LibraryDb(std::filesystem::path path, Console console);
    LibraryDb(LibraryDb&&) noexcept;
    LibraryDb& operator=(LibraryDb&&) noexcept;
    ~LibraryDb();

    const std::filesystem::path& path() const { return path_; }

    std::map<std::string, StoredStamp> stamps();

    // Writes the rows (replacing those of the same keys), sets the audio marks and removes the
    // keys, in one transaction: a kill on the way leaves the index as it was.
    void apply(const std::vector<SongRecord>& rows, const std::vector<AudioMarks>& marks,
               const std::vector<std::string>& removed);

    // The same written a row at a time, so that writing goes on while songs are read: one
    // transaction from begin_write to finish, which commits; a Write let go unfinished leaves
    // the index as it was. Used on one thread at a time, and the index not used meanwhile.
    class Write {
      public:
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        void put(const SongRecord& row);
        void finish(const std::vector<AudioMarks>& marks, const std::vector<std::string>& removed);

      private:
        friend class LibraryDb;
        explicit Write(LibraryDb& db);
        struct Open;
        LibraryDb& db_;
        std::unique_ptr<Open> open_;
    };
    std::unique_ptr<Write> begin_write();

    // Every row, ordered by the column (one of SONG_COLUMNS), then by key. Throws
    // std::invalid_argument for any other column name.
    std::vector<SongRecord> rows(const std::string& order_by = "key");

  private:
    void open();
    void start_anew(const std::string& reason);

    std::filesystem::path path_;
    Console console_;
    std::unique_ptr<SQLite::Database> db_;
};

} // namespace tarvelo::library
