/*
 * Keeps the song index in SQLite: opening checks the file and replaces an unusable one, and later
 * reads and writes go through that one connection. Rows are written through a Write, which holds a
 * transaction from begin_write until finish commits it; apply takes the same path in one call.
 * Reading and writing share SONG_COLUMNS, and bind_record and record_of follow its order by
 * position. SQLite errors while writing come out as LibraryError with the path.
 */
#include "trainer/library/library_db.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "trainer/practice/history_file.h"
#include "trainer/practice/history_schema.h"

namespace tarvelo::library {

namespace fs = std::filesystem;

// A new column needs its place here, in CREATE_TABLES, bind_record and record_of alike: the two
// functions count positions, so a swapped pair could fill the wrong members without an error.
const std::vector<std::string> SONG_COLUMNS = {
    "key",        "kind",      "title",     "artist",       "album",      "genre",
    "year",       "charter",   "length",    "tempo_first",  "tempo_min",  "tempo_max",
    "lane_notes", "notes",     "difficulties", "chart_type", "dynamics",  "audio",
    "stems",      "date_added", "size",     "mtime",        "reason",
};

namespace {

constexpr int BUSY_TIMEOUT_MS = 2000;

// The primary key is what lets INSERT OR REPLACE find a song's earlier row. year is left nullable
// for a song without one, and lane_notes must be valid JSON or the insert fails.
constexpr const char* CREATE_TABLES = R"sql(
CREATE TABLE songs (
    key TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    artist TEXT NOT NULL,
    album TEXT NOT NULL,
    genre TEXT NOT NULL,
    year INTEGER,
    charter TEXT NOT NULL,
    length REAL NOT NULL,
    tempo_first REAL NOT NULL,
    tempo_min REAL NOT NULL,
    tempo_max REAL NOT NULL,
    lane_notes TEXT NOT NULL CHECK (json_valid(lane_notes)),
    notes INTEGER NOT NULL,
    difficulties TEXT NOT NULL,
    chart_type TEXT NOT NULL,
    dynamics INTEGER NOT NULL,
    audio INTEGER NOT NULL,
    stems INTEGER NOT NULL,
    date_added INTEGER NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    reason TEXT NOT NULL
);
)sql";

std::string column_list() {
    std::string list;
    for (const std::string& c : SONG_COLUMNS) {
        list += (list.empty() ? "" : ", ") + c;
    }
    return list;
}

std::string lanes_json(const std::map<std::string, int>& lanes) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [label, count] : lanes) {
        j[label] = count;
    }
    return j.dump();
}

std::map<std::string, int> lanes_from_json(const std::string& text) {
    std::map<std::string, int> lanes;
    // With exceptions turned off, text that does not parse gives a discarded value, which is no
    // object, so the map stays empty.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object()) {
        for (const auto& [label, count] : j.items()) {
            if (count.is_number_integer()) {
                lanes[label] = count.get<int>();
            }
        }
    }
    return lanes;
}

SongRecord record_of(SQLite::Statement& q) {
    SongRecord r;
    // Result columns count from 0, while the parameters in bind_record count from 1.
    int i = 0;
    r.key = q.getColumn(i++).getString();
    r.kind = q.getColumn(i++).getString();
    r.title = q.getColumn(i++).getString();
    r.artist = q.getColumn(i++).getString();
    r.album = q.getColumn(i++).getString();
    r.genre = q.getColumn(i++).getString();
    const SQLite::Column year = q.getColumn(i++);
    // getInt would give 0 for NULL, and a missing year would turn into year 0.
    if (!year.isNull()) {
        r.year = year.getInt();
    }
    r.charter = q.getColumn(i++).getString();
    r.length = q.getColumn(i++).getDouble();
    r.tempo_first = q.getColumn(i++).getDouble();
    r.tempo_min = q.getColumn(i++).getDouble();
    r.tempo_max = q.getColumn(i++).getDouble();
    r.lane_notes = lanes_from_json(q.getColumn(i++).getString());
    r.notes = q.getColumn(i++).getInt();
    r.difficulties = q.getColumn(i++).getString();
    r.chart_type = q.getColumn(i++).getString();
    r.dynamics = q.getColumn(i++).getInt() != 0;
    r.audio = q.getColumn(i++).getInt() != 0;
    r.stems = q.getColumn(i++).getInt() != 0;
    r.date_added = q.getColumn(i++).getInt64();
    r.size = q.getColumn(i++).getInt64();
    r.mtime = q.getColumn(i++).getInt64();
    r.reason = q.getColumn(i++).getString();
    return r;
}

void bind_record(SQLite::Statement& q, const SongRecord& r) {
    int i = 1;
    q.bind(i++, r.key);
    q.bind(i++, r.kind);
    q.bind(i++, r.title);
    q.bind(i++, r.artist);
    q.bind(i++, r.album);
    q.bind(i++, r.genre);
    if (r.year) {
        q.bind(i++, *r.year);
    } else {
        // Binds NULL. The step cannot be skipped: put reuses its statement and a reset keeps old
        // bindings, so the song would take the year of the row before it, and i would fall one
        // behind for the rest.
        q.bind(i++);
    }
    q.bind(i++, r.charter);
    q.bind(i++, r.length);
    q.bind(i++, r.tempo_first);
    q.bind(i++, r.tempo_min);
    q.bind(i++, r.tempo_max);
    q.bind(i++, lanes_json(r.lane_notes));
    q.bind(i++, r.notes);
    q.bind(i++, r.difficulties);
    q.bind(i++, r.chart_type);
    q.bind(i++, r.dynamics ? 1 : 0);
    q.bind(i++, r.audio ? 1 : 0);
    q.bind(i++, r.stems ? 1 : 0);
    q.bind(i++, static_cast<std::int64_t>(r.date_added));
    q.bind(i++, static_cast<std::int64_t>(r.size));
    q.bind(i++, static_cast<std::int64_t>(r.mtime));
    q.bind(i++, r.reason);
}

// A file is ours where it is empty, or of our version with every column the index reads.
void check(SQLite::Database& db) {
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    const std::string verdict = db.execAndGet("PRAGMA quick_check(1)").getString();
    if (verdict != "ok") {
        throw history::DamagedFile("it is damaged: " + verdict);
    }
    // SQLite reports version 0 for a file that never had one set. No tables but another version is
    // not a new file, and goes on to the checks below.
    const bool empty = db.execAndGet("SELECT count(*) FROM sqlite_master").getInt() == 0;
    if (empty && version == 0) {
        // Tables and version are committed together: a kill in between leaves the file empty at
        // version 0, to be set up at the next opening.
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec(CREATE_TABLES);
        db.exec("PRAGMA user_version = " + std::to_string(LIBRARY_SCHEMA_VERSION));
        tx.commit();
        return;
    }
    if (version != LIBRARY_SCHEMA_VERSION) {
        throw history::DamagedFile("its schema version is " + std::to_string(version) +
                                   ", this Tarvelo writes " +
                                   std::to_string(LIBRARY_SCHEMA_VERSION));
    }
    try {
        // Preparing is enough: SQLite resolves the table and every column name then, and no row is
        // read.
        SQLite::Statement probe(db, "SELECT " + column_list() + " FROM songs");
    } catch (const SQLite::Exception& e) {
        throw history::DamagedFile(std::string("its tables are not the index's (") + e.what() +
                                   ")");
    }
}

} // namespace

fs::path library_path(const AppDirs& dirs) {
    return dirs.config_dir / "Tarvelo-library.sqlite";
}

LibraryDb::LibraryDb(fs::path path, Console console)
    : path_(std::move(path)), console_(std::move(console)) {
    open();
}

// Defaulted here, where SQLite::Database is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
LibraryDb::LibraryDb(LibraryDb&&) noexcept = default;
LibraryDb& LibraryDb::operator=(LibraryDb&&) noexcept = default;
LibraryDb::~LibraryDb() = default;

void LibraryDb::open() {
    std::error_code ec;
    if (path_.has_parent_path()) {
        fs::create_directories(path_.parent_path(), ec);
    }
    // The first round may find an unusable file and move it aside; the second then creates a new
    // one. If that one is rejected as well, the loop ends and the error below is thrown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db_ = std::make_unique<SQLite::Database>(
                path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                BUSY_TIMEOUT_MS);
            db_->exec("PRAGMA journal_mode = WAL");
            // A commit is not flushed to the disk at once: the index can be built again from
            // the song folder, and a write-ahead log stays whole through a killed process.
            db_->exec("PRAGMA synchronous = NORMAL");
            check(*db_);
            return;
        } catch (const history::DamagedFile& e) {
            start_anew(e.what());
        } catch (const SQLite::Exception& e) {
            // A lock or a full disk says nothing about the contents, so the file stays in place
            // and the caller gets the error.
            if (history::is_trouble_around_the_file(e)) {
                db_.reset();
                throw LibraryError("the song index " + path_to_utf8(path_) +
                                   " cannot be opened: " + e.what());
            }
            start_anew(e.what());
        }
    }
    throw LibraryError("the song index " + path_to_utf8(path_) + " cannot be started anew");
}

void LibraryDb::start_anew(const std::string& reason) {
    // An open connection would go on using the moved file, and on Windows can keep it from being
    // renamed.
    db_.reset();
    try {
        const fs::path aside = move_aside(path_);
        if (console_) {
            console_("The song index " + path_to_utf8(path_) + " could not be used (" + reason +
                     "); it was moved to " + path_to_utf8(aside) + " and is built anew.");
        }
    } catch (const std::exception& e) {
        throw LibraryError("the song index " + path_to_utf8(path_) +
                           " is damaged and cannot be moved aside: " + e.what());
    }
}

std::map<std::string, StoredStamp> LibraryDb::stamps() {
    std::map<std::string, StoredStamp> out;
    SQLite::Statement q(*db_, "SELECT key, size, mtime, date_added, audio, stems FROM songs");
    while (q.executeStep()) {
        out[q.getColumn(0).getString()] = {{q.getColumn(1).getInt64(), q.getColumn(2).getInt64()},
                                           q.getColumn(3).getInt64(),
                                           q.getColumn(4).getInt() != 0,
                                           q.getColumn(5).getInt() != 0};
    }
    return out;
}

// IMMEDIATE takes the write lock at once, so a busy index fails in begin_write and not at some
// later row. Members are destroyed in reverse: the statement goes before the transaction, which
// rolls back if it was never committed.
struct LibraryDb::Write::Open {
    explicit Open(SQLite::Database& db)
        : tx(db, SQLite::TransactionBehavior::IMMEDIATE), put(db, insert_sql()) {}

    static std::string insert_sql() {
        std::string places;
        for (std::size_t i = 0; i < SONG_COLUMNS.size(); ++i) {
            places += i == 0 ? "?" : ", ?";
        }
        // Replacing writes the whole row anew, so each record must carry everything that is to be
        // kept, date_added included.
        return "INSERT OR REPLACE INTO songs (" + column_list() + ") VALUES (" + places + ")";
    }

    SQLite::Transaction tx;
    SQLite::Statement put;
};

namespace {

[[noreturn]] void write_failed(const std::filesystem::path& path, const SQLite::Exception& e) {
    throw LibraryError("the song index " + path_to_utf8(path) + " cannot be written: " + e.what());
}

} // namespace

// Keeps a reference to db, which must stay where it is until this Write is gone.
LibraryDb::Write::Write(LibraryDb& db) : db_(db) {
    try {
        open_ = std::make_unique<Open>(*db.db_);
    } catch (const SQLite::Exception& e) {
        write_failed(db_.path_, e);
    }
}

LibraryDb::Write::~Write() = default;

std::unique_ptr<LibraryDb::Write> LibraryDb::begin_write() {
    return std::unique_ptr<Write>(new Write(*this));
}

void LibraryDb::Write::put(const SongRecord& row) {
    try {
        // In this order for every row: SQLite refuses new bindings on a statement that has run and
        // not been reset.
        bind_record(open_->put, row);
        open_->put.exec();
        open_->put.reset();
    } catch (const SQLite::Exception& e) {
        write_failed(db_.path_, e);
    }
}

void LibraryDb::Write::finish(const std::vector<AudioMarks>& marks,
                              const std::vector<std::string>& removed) {
    try {
        SQLite::Database& db = *db_.db_;
        SQLite::Statement mark(db, "UPDATE songs SET audio = ?, stems = ? WHERE key = ?");
        // A key without a row changes nothing. Removals come after, so a key in both lists ends up
        // removed.
        for (const AudioMarks& m : marks) {
            mark.bind(1, m.audio ? 1 : 0);
            mark.bind(2, m.stems ? 1 : 0);
            mark.bind(3, m.key);
            mark.exec();
            mark.reset();
        }
        SQLite::Statement drop(db, "DELETE FROM songs WHERE key = ?");
        for (const std::string& key : removed) {
            drop.bind(1, key);
            drop.exec();
            drop.reset();
        }
        // Nothing is kept before this line: an exception above leaves the commit undone, and the
        // transaction rolls back with the Write.
        open_->tx.commit();
    } catch (const SQLite::Exception& e) {
        write_failed(db_.path_, e);
    }
}

void LibraryDb::apply(const std::vector<SongRecord>& rows, const std::vector<AudioMarks>& marks,
                      const std::vector<std::string>& removed) {
    const std::unique_ptr<Write> write = begin_write();
    for (const SongRecord& r : rows) {
        write->put(r);
    }
    write->finish(marks, removed);
}

std::vector<SongRecord> LibraryDb::rows(const std::string& order_by) {
    // A column name cannot be a parameter: only the index's own names reach the query.
    if (std::find(SONG_COLUMNS.begin(), SONG_COLUMNS.end(), order_by) == SONG_COLUMNS.end()) {
        throw std::invalid_argument("no such column: " + order_by);
    }
    std::vector<SongRecord> out;
    // The key settles ties, so equal titles keep one order from call to call. SQLite sorts NULL
    // first: by year, songs without one lead the list.
    SQLite::Statement q(*db_, "SELECT " + column_list() + " FROM songs ORDER BY " + order_by +
                                  ", key");
    while (q.executeStep()) {
        out.push_back(record_of(q));
    }
    return out;
}

} // namespace tarvelo::library
