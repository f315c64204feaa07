#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/app_dirs.h"
#include "trainer/practice/practice_store.h"

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace tarvelo {

// The history file beside the settings file: config_dir / "Tarvelo-history.sqlite".
std::filesystem::path history_path(const AppDirs& dirs);

// A history file that a read-only reader cannot use; what() says why and names the file.
class HistoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The practice history: one SQLite file holding every recorded result, the preferences that
// stay out of the settings file (the stroke latency correction) and settings kept per song
// (the loop). Used on one thread.
//
// The trainer's history never stops the trainer: a file that cannot be opened, is damaged or
// was written by a newer schema is moved aside and a new one started; where not even a new
// one can be made, the history is disabled for the run (nothing recorded, queries empty).
// Each of these goes to the console once. Later failures (a full disk, a file locked by
// another program) give a console line and leave the call without effect.
class HistoryDb final : public PracticeStore {
  public:
    using Console = std::function<void(const std::string&)>;

    // The trainer's history at path, created (with its folder) where missing.
    HistoryDb(std::filesystem::path path, Console console);

    // An existing history, read as it is: nothing is created, migrated, written or moved.
    // Throws HistoryError where the file is missing, damaged, or of another schema version;
    // later reads throw HistoryError too.
    static HistoryDb open_read_only(const std::filesystem::path& path);

    HistoryDb(HistoryDb&&) noexcept;
    HistoryDb& operator=(HistoryDb&&) noexcept;
    ~HistoryDb() override;

    // False while the history is disabled.
    bool enabled() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // Stores the result with its lanes in one transaction, stamped with the current time where
    // its unix_time is 0. Returns the new row id, or 0 where nothing was stored.
    std::int64_t record(const PlayResult& result) override;

    enum class Lanes { read, skip };
    // Results newest first (equal times: the later recorded first), of one song or of all;
    // with Lanes::skip their `lanes` stay empty (a plot of many results needs none).
    std::vector<PlayResult> results(const std::optional<std::string>& song = {},
                                    Lanes lanes = Lanes::read);
    // The song's last `count` results, newest first, with their lanes and bars.
    std::vector<PlayResult> recent_results(const std::string& song, int count) override;
    // The songs that have results, sorted by their bytes (as the song list sorts).
    std::vector<std::string> songs();

    std::optional<std::string> preference(const std::string& key) override;
    void set_preference(const std::string& key, const std::string& value) override;

    // Per-song settings; a value is JSON text (the database refuses anything else).
    std::optional<std::string> song_setting(const std::string& song,
                                            const std::string& key) override;
    void set_song_setting(const std::string& song, const std::string& key,
                          const std::string& json_value) override;

  private:
    struct ReadOnly {};
    HistoryDb(ReadOnly, std::filesystem::path path);

    std::vector<PlayResult> read_results(const std::optional<std::string>& song, Lanes lanes,
                                         std::optional<int> limit);
    void open_or_start_anew();
    void start_anew(const std::string& reason);
    void disable(const std::string& reason);
    // Runs fn on the open database under the error rules above; fallback where it cannot.
    template <class T, class Fn> T guarded(const char* what, T fallback, Fn&& fn);

    std::filesystem::path path_;
    Console console_;
    bool read_only_ = false;
    bool empty_ = false; // read-only over a file without tables: every query is empty
    bool has_bars_ = true; // false: read-only over a layout that kept no bars
    bool has_gaps_ = true; // false: read-only over a layout that kept no gap click figures
    std::unique_ptr<SQLite::Database> db_;
};

} // namespace tarvelo
