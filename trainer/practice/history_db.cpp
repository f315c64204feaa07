#include "trainer/practice/history_db.h"

#include <unordered_map>
#include <utility>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "common/file_io.h"
#include "trainer/chart/chart.h"
#include "trainer/practice/history_file.h"
#include "trainer/practice/history_gap.h"
#include "trainer/practice/history_rows.h"
#include "trainer/practice/history_schema.h"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Connections are opened without SQLite's own locking (OPEN_NOMUTEX): a HistoryDb is used on
// one thread, so the lock would only cost time on every column read.
//
// A second trainer writing at the same moment is waited for this long, not longer: a result
// is recorded on the event thread.
constexpr int BUSY_TIMEOUT_MS = 1000;

// Errors that say the file's content is unusable, as opposed to a busy, full or read-only one.
bool is_damage(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Without a log or journal beside it the file holds everything committed. Read as immutable,
// SQLite then creates no -wal and -shm files in the folder.
bool settled(const fs::path& path) {
    std::error_code ec;
    return !fs::exists(companion(path, "-wal"), ec) && !fs::exists(companion(path, "-journal"), ec);
}

// Looks a file over for the reader or before the trainer writes to it. A read-only
// connection never checkpoints a log into the file nor removes it, so a file found unusable
// is moved aside with its log as it was.
std::unique_ptr<SQLite::Database> open_to_read(const fs::path& path, bool immutable) {
    if (immutable) {
        return std::make_unique<SQLite::Database>(sqlite_uri(path, "immutable=1"),
                                                  SQLite::OPEN_READONLY | SQLite::OPEN_URI |
                                                      SQLite::OPEN_NOMUTEX);
    }
    return std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX,
                                              BUSY_TIMEOUT_MS);
}

std::unique_ptr<SQLite::Database> open_for_trainer(const fs::path& path) {
    std::error_code ec;
    // A journal left by a kill must be rolled back first, which a reader cannot do.
    const bool journal = fs::exists(companion(path, "-journal"), ec);
    if (fs::exists(path, ec) && !journal) {
        history::inspect(*open_to_read(path, settled(path)));
    }
    auto db = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, BUSY_TIMEOUT_MS);
    if (journal) {
        history::inspect(*db);
    }
    db->exec("PRAGMA foreign_keys = ON");
    // Before the log is switched on: a migration found impossible rolls back to the very bytes
    // it started from, and the file is moved aside as it was.
    history::migrate(*db);
    // Readers never block the writer, and a kill leaves only whole transactions behind.
    db->exec("PRAGMA journal_mode = WAL");
    db->exec("PRAGMA synchronous = FULL");
    return db;
}

// The first column of the first row of a one-parameter-per-string query, if there is a row.
std::optional<std::string> lookup(SQLite::Database& db, const char* sql,
                                  std::initializer_list<std::string> params) {
    SQLite::Statement q(db, sql);
    int i = 1;
    for (const std::string& p : params) {
        q.bind(i++, p);
    }
    if (!q.executeStep()) {
        return std::nullopt;
    }
    return q.getColumn(0).getString();
}

// The bars of the results read, each into its result.
void read_bars(const history::ResultRows& rows) {
    rows.each(std::string("SELECT ") + history::BAR_COLUMNS + " FROM bar_figures",
              " ORDER BY result_id, bar", [](const SQLite::Statement& q, PlayResult& r) {
                  const std::int64_t bar = q.getColumn(1).getInt64();
                  // A bar number no song of the trainer's can have is no reason to build a
                  // huge record.
                  if (bar < 0 || bar >= static_cast<std::int64_t>(MidiChart::MAX_GRID_POINTS)) {
                      return;
                  }
                  BarRecord& bars = r.bars;
                  if (bars.size() <= static_cast<std::size_t>(bar)) {
                      bars.resize(static_cast<std::size_t>(bar) + 1);
                  }
                  bars[static_cast<std::size_t>(bar)] = BarFigures{
                      q.getColumn(2).getInt(), q.getColumn(3).getInt(), q.getColumn(4).getInt(),
                      q.getColumn(5).getDouble(), q.getColumn(6).getDouble()};
              });
}

void write(SQLite::Database& db, const char* sql, std::initializer_list<std::string> params) {
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement q(db, sql);
    int i = 1;
    for (const std::string& p : params) {
        q.bind(i++, p);
    }
    q.exec();
    tx.commit();
}

} // namespace

// The layouts before results kept their bars (2 and 3) and their gap click's figures (2): a
// reader shows their results without them.
constexpr int GAPLESS_VERSION = 2;
constexpr int BARLESS_VERSION = 3;

fs::path history_path(const AppDirs& dirs) {
    return dirs.config_dir / "Tarvelo-history.sqlite";
}

HistoryDb::HistoryDb(fs::path path, Console console)
    : path_(std::move(path)), console_(std::move(console)) {
    open_or_start_anew();
}

HistoryDb::HistoryDb(ReadOnly, fs::path path) : path_(std::move(path)), read_only_(true) {
    const std::string name = path_to_utf8(path_);
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec)) {
        throw HistoryError("No history database at " + name + ".");
    }
    try {
        db_ = open_to_read(path_, settled(path_));
        const int version = history::inspect(*db_);
        // A new file SQLite made before any table is version 0 too: it holds no results.
        if (version == 0 && !db_->tableExists("results")) {
            empty_ = true;
        } else if (version == GAPLESS_VERSION || version == BARLESS_VERSION) {
            has_gaps_ = version > GAPLESS_VERSION;
            has_bars_ = false;
        } else if (version < history::SCHEMA_VERSION) {
            throw HistoryError(name + " has the layout of an older Tarvelo; the trainer " +
                               "brings it up to date when it next starts.");
        }
    } catch (const history::DamagedFile& e) {
        throw HistoryError(name + " cannot be read: " + e.what() + ".");
    } catch (const SQLite::Exception& e) {
        throw HistoryError(name + " cannot be read: " + e.what() + ".");
    }
}

HistoryDb HistoryDb::open_read_only(const fs::path& path) {
    return HistoryDb(ReadOnly{}, path);
}

HistoryDb::HistoryDb(HistoryDb&&) noexcept = default;
HistoryDb& HistoryDb::operator=(HistoryDb&&) noexcept = default;
HistoryDb::~HistoryDb() = default;

void HistoryDb::open_or_start_anew() {
    std::error_code ec;
    if (!path_.parent_path().empty()) {
        fs::create_directories(path_.parent_path(), ec);
    }
    const bool existed = fs::exists(path_, ec);
    if (existed && !fs::is_regular_file(path_, ec)) {
        start_anew("it is not a file");
        return;
    }
    std::string reason;
    try {
        db_ = open_for_trainer(path_);
        return;
    } catch (const history::DamagedFile& e) {
        reason = e.what();
    } catch (const SQLite::Exception& e) {
        reason = e.what();
        // A file that exists but cannot be opened at all is no use as it stands either.
        const bool unopenable = existed && (e.getErrorCode() & 0xff) == SQLITE_CANTOPEN;
        if (history::is_trouble_around_the_file(e) && !unopenable) {
            disable(reason);
            return;
        }
    }
    start_anew(reason);
}

void HistoryDb::start_anew(const std::string& reason) {
    db_.reset();
    const std::string name = path_to_utf8(path_);
    fs::path moved;
    try {
        moved = move_aside(path_);
    } catch (const std::exception& e) {
        disable(reason + "; it could not be moved aside: " + e.what());
        return;
    }
    if (console_) {
        console_("History database " + name + " could not be used (" + reason + "); moved it to " +
                 path_to_utf8(moved) + " and started a new one.");
    }
    try {
        db_ = open_for_trainer(path_);
    } catch (const std::exception& e) {
        disable(e.what());
    }
}

void HistoryDb::disable(const std::string& reason) {
    db_.reset();
    if (console_) {
        console_("History disabled for this run: " + path_to_utf8(path_) + " cannot be used (" +
                 reason + "); results are not recorded.");
    }
}

template <class T, class Fn> T HistoryDb::guarded(const char* what, T fallback, Fn&& fn) {
    if (!db_ || empty_) {
        return fallback;
    }
    for (int attempt = 0;; ++attempt) {
        try {
            return fn(*db_);
        } catch (const SQLite::Exception& e) {
            if (read_only_) {
                throw HistoryError(path_to_utf8(path_) + " cannot be read: " + e.what() + ".");
            }
            // Damage found on the way is handled like damage found at start; the call is then
            // tried once more on the new file, so a result being recorded is not lost.
            if (is_damage(e) && attempt == 0) {
                start_anew(e.what());
                if (db_) {
                    continue;
                }
            } else if (console_) {
                console_(std::string("History: ") + what + " failed: " + e.what());
            }
            return fallback;
        }
    }
}

std::int64_t HistoryDb::record(const PlayResult& result) {
    return guarded<std::int64_t>("recording a result", 0, [&](SQLite::Database& db) {
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement insert(db, history::INSERT_RESULT);
        history::bind_result(insert, result);
        insert.exec();
        const std::int64_t id = db.getLastInsertRowid();
        SQLite::Statement lane(db, history::INSERT_LANE);
        int position = 0;
        for (const auto& [label, timing] : result.lanes) {
            lane.bind(1, id);
            lane.bind(2, position++);
            lane.bind(3, label);
            lane.bind(4, timing.count);
            lane.bind(5, timing.mean_ms);
            lane.bind(6, timing.spread_ms);
            history::bind_dynamics(lane, 7, timing.dynamics);
            lane.exec();
            lane.reset();
        }
        if (result.gap) {
            history::write_gap(db, id, *result.gap);
        }
        // Bars that passed no note are left out: a pass of the loop touches a few.
        SQLite::Statement bar(db, history::INSERT_BAR);
        for (std::size_t i = 0; i < result.bars.size(); ++i) {
            const BarFigures& b = result.bars[i];
            if (b.notes <= 0) {
                continue;
            }
            bar.bind(1, id);
            bar.bind(2, static_cast<std::int64_t>(i));
            bar.bind(3, b.notes);
            bar.bind(4, b.misses);
            bar.bind(5, b.unplayed);
            bar.bind(6, b.mean_ms);
            bar.bind(7, b.spread_ms);
            bar.exec();
            bar.reset();
        }
        tx.commit();
        return id;
    });
}

std::vector<PlayResult> HistoryDb::results(const std::optional<std::string>& song, Lanes lanes) {
    return read_results(song, lanes, std::nullopt);
}

std::vector<PlayResult> HistoryDb::recent_results(const std::string& song, int count) {
    if (count <= 0) {
        return {};
    }
    return read_results(song, Lanes::read, count);
}

std::vector<PlayResult> HistoryDb::read_results(const std::optional<std::string>& song, Lanes lanes,
                                                std::optional<int> limit) {
    return guarded<std::vector<PlayResult>>("reading the results", {}, [&](SQLite::Database& db) {
        // One read transaction: every query sees the same results.
        SQLite::Transaction snapshot(db);
        // The results read: the song's, newest first, and of them the newest `limit`.
        const std::string chosen = std::string(" FROM results") + (song ? " WHERE song = ?" : "") +
                                   " ORDER BY unix_time DESC, id DESC" +
                                   (limit ? " LIMIT " + std::to_string(*limit) : "");
        SQLite::Statement q(db, std::string("SELECT ") + history::RESULT_COLUMNS + chosen);
        if (song) {
            q.bind(1, *song);
        }
        std::vector<PlayResult> out;
        std::unordered_map<std::int64_t, std::size_t> index;
        while (q.executeStep()) {
            out.push_back(history::read_result(q));
            if (lanes == Lanes::read) {
                index.emplace(out.back().id, out.size() - 1);
            }
        }
        if (lanes == Lanes::skip) {
            return out;
        }
        // The rows beside the results read and no others: with a limit, not those of the
        // song's older results.
        const history::ResultRows rows{
            db, song || limit ? " WHERE result_id IN (SELECT id" + chosen + ")" : "", song, index,
            out};
        rows.each(
            std::string("SELECT ") + history::LANE_COLUMNS + " FROM lane_timing",
            " ORDER BY result_id, position", [](const SQLite::Statement& lane, PlayResult& r) {
                r.lanes.emplace_back(
                    lane.getColumn(1).getString(),
                    LaneTiming{lane.getColumn(2).getInt(), lane.getColumn(3).getDouble(),
                               lane.getColumn(4).getDouble(), history::read_dynamics(lane, 5)});
            });
        if (has_gaps_) {
            history::read_gaps(rows);
        }
        if (has_bars_) {
            read_bars(rows);
        }
        return out;
    });
}

std::vector<std::string> HistoryDb::songs() {
    return guarded<std::vector<std::string>>("listing the songs", {}, [&](SQLite::Database& db) {
        std::vector<std::string> out;
        SQLite::Statement q(db, "SELECT DISTINCT song FROM results ORDER BY song");
        while (q.executeStep()) {
            out.push_back(q.getColumn(0).getString());
        }
        return out;
    });
}

std::optional<std::string> HistoryDb::preference(const std::string& key) {
    return guarded<std::optional<std::string>>(
        "reading a preference", std::nullopt, [&](SQLite::Database& db) {
            return lookup(db, "SELECT value FROM preferences WHERE key = ?", {key});
        });
}

void HistoryDb::set_preference(const std::string& key, const std::string& value) {
    guarded<bool>("storing a preference", false, [&](SQLite::Database& db) {
        write(db,
              "INSERT INTO preferences (key, value) VALUES (?, ?) "
              "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
              {key, value});
        return true;
    });
}

std::optional<std::string> HistoryDb::song_setting(const std::string& song,
                                                   const std::string& key) {
    return guarded<std::optional<std::string>>(
        "reading a song setting", std::nullopt, [&](SQLite::Database& db) {
            return lookup(db, "SELECT value FROM song_settings WHERE song = ? AND key = ?",
                          {song, key});
        });
}

void HistoryDb::set_song_setting(const std::string& song, const std::string& key,
                                 const std::string& json_value) {
    guarded<bool>("storing a song setting", false, [&](SQLite::Database& db) {
        write(db,
              "INSERT INTO song_settings (song, key, value) VALUES (?, ?, ?) "
              "ON CONFLICT (song, key) DO UPDATE SET value = excluded.value",
              {song, key, json_value});
        return true;
    });
}

} // namespace tarvelo
