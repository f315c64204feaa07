#include "trainer/practice/history_schema.h"

#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "common/file_io.h"
#include "trainer/practice/history_gap.h"

namespace tarvelo::history {

namespace {

int schema_version(SQLite::Database& db) {
    return db.execAndGet("PRAGMA user_version").getInt();
}

// The current layout. Per-lane figures live in a child table rather than in a JSON column:
// they stay typed and queryable by lane (a lane's trend across results), the foreign key keeps
// them tied to their result, and a reader can tell a whole result from a half one by counting.
constexpr const char* CREATE_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS results (
    id INTEGER PRIMARY KEY,
    unix_time INTEGER NOT NULL,
    song TEXT NOT NULL,
    length REAL NOT NULL,
    tempo INTEGER NOT NULL,
    offset_ms INTEGER NOT NULL,
    correction_ms INTEGER NOT NULL DEFAULT 0,
    perfect INTEGER NOT NULL,
    great INTEGER NOT NULL,
    good INTEGER NOT NULL,
    miss INTEGER NOT NULL,
    extra INTEGER NOT NULL,
    unplayed INTEGER NOT NULL,
    score INTEGER NOT NULL,
    max_combo INTEGER NOT NULL,
    accuracy REAL NOT NULL,
    pass INTEGER NOT NULL DEFAULT 0,
    section_unit TEXT CHECK (section_unit IN ('bars', 'seconds')),
    section_from REAL,
    section_to REAL,
    dyn_judged INTEGER,
    dyn_accuracy REAL,
    evenness REAL,
    too_soft INTEGER,
    too_loud INTEGER
);
CREATE TABLE IF NOT EXISTS lane_timing (
    result_id INTEGER NOT NULL REFERENCES results (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    lane TEXT NOT NULL,
    count INTEGER NOT NULL,
    mean_ms REAL NOT NULL,
    spread_ms REAL NOT NULL,
    dyn_judged INTEGER,
    dyn_accuracy REAL,
    evenness REAL,
    too_soft INTEGER,
    too_loud INTEGER,
    PRIMARY KEY (result_id, position)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS bar_figures (
    result_id INTEGER NOT NULL REFERENCES results (id) ON DELETE CASCADE,
    bar INTEGER NOT NULL,
    notes INTEGER NOT NULL,
    misses INTEGER NOT NULL,
    unplayed INTEGER NOT NULL,
    mean_ms REAL NOT NULL,
    spread_ms REAL NOT NULL,
    PRIMARY KEY (result_id, bar)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS preferences (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS song_settings (
    song TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL CHECK (json_valid(value)),
    PRIMARY KEY (song, key)
);
CREATE INDEX IF NOT EXISTS results_by_time ON results (unix_time DESC, id DESC);
CREATE INDEX IF NOT EXISTS results_by_song ON results (song, unix_time DESC, id DESC);
)sql";

struct AddedColumn {
    const char* name;
    const char* declaration;
};

// What the results table gained over the first layout, which had no version number: the
// stroke latency correction and the passes of the loop.
constexpr AddedColumn ADDED_TO_FIRST_LAYOUT[] = {
    {"correction_ms", "INTEGER NOT NULL DEFAULT 0"},
    {"pass", "INTEGER NOT NULL DEFAULT 0"},
    {"section_unit", "TEXT CHECK (section_unit IN ('bars', 'seconds'))"},
    {"section_from", "REAL"},
    {"section_to", "REAL"},
};

// What results and their lanes gained in the second layout: the dynamics, NULL where none were
// judged.
constexpr AddedColumn DYNAMICS_COLUMNS[] = {
    {"dyn_judged", "INTEGER"}, {"dyn_accuracy", "REAL"}, {"evenness", "REAL"},
    {"too_soft", "INTEGER"},   {"too_loud", "INTEGER"},
};

std::set<std::string> columns_of(SQLite::Database& db, const std::string& table) {
    std::set<std::string> names;
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.executeStep()) {
        names.insert(info.getColumn(0).getString());
    }
    return names;
}

void add_missing_columns(SQLite::Database& db, const std::string& table,
                         std::span<const AddedColumn> columns) {
    const std::set<std::string> have = columns_of(db, table);
    for (const AddedColumn& c : columns) {
        if (have.count(c.name) == 0) {
            db.exec("ALTER TABLE " + table + " ADD COLUMN " + c.name + " " + c.declaration);
        }
    }
}

// Version 0 is a new, empty file or the first layout.
void upgrade_from_0(SQLite::Database& db) {
    if (db.tableExists("results")) {
        add_missing_columns(db, "results", ADDED_TO_FIRST_LAYOUT);
    }
    db.exec(CREATE_TABLES);
}

void upgrade_from_1(SQLite::Database& db) {
    add_missing_columns(db, "results", DYNAMICS_COLUMNS);
    add_missing_columns(db, "lane_timing", DYNAMICS_COLUMNS);
}

// The third layout adds the gap click's figures, in tables of their own.
void upgrade_from_2(SQLite::Database& db) {
    db.exec(CREATE_GAP_TABLES);
}

// The fourth layout keeps each result's figures bar by bar; the results of older files have
// none, which reads as a result without bars.
void upgrade_from_3(SQLite::Database& db) {
    db.exec(CREATE_TABLES);
}

using Step = void (*)(SQLite::Database&);
// STEPS[v] takes a file from version v to v + 1.
constexpr Step STEPS[] = {upgrade_from_0, upgrade_from_1, upgrade_from_2, upgrade_from_3};
static_assert(std::size(STEPS) == SCHEMA_VERSION);

// SQLite answers some malformed schemas with "out of memory". Where a small database of its
// own can still be made, memory is not what is short, and the file is to blame.
bool memory_is_short() {
    try {
        SQLite::Database probe(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        probe.exec("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('probe')");
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

bool is_trouble_around_the_file(const SQLite::Exception& e) {
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
        return true;
    case SQLITE_NOMEM:
        return memory_is_short();
    default:
        return false;
    }
}

namespace {

// A failure that lies in what the file holds.
[[noreturn]] void throw_damaged(const SQLite::Exception& e) {
    if ((e.getErrorCode() & 0xff) == SQLITE_NOMEM) {
        throw DamagedFile(std::string("SQLite cannot read its schema (") + e.what() + ")");
    }
    throw DamagedFile(e.what());
}

[[noreturn]] void not_ours(const SQLite::Exception& e) {
    throw DamagedFile(std::string("its tables are not the history's (") + e.what() + ")");
}

// Only 0 up to SCHEMA_VERSION index the steps; a file of a newer schema is refused as well,
// and a negative version was never written by any Tarvelo.
void refuse_unknown(int version) {
    if (version > SCHEMA_VERSION) {
        throw DamagedFile("it was written by a newer Tarvelo (schema " + std::to_string(version) +
                          ", this one knows " + std::to_string(SCHEMA_VERSION) + ")");
    }
    if (version < 0) {
        throw DamagedFile("its schema version " + std::to_string(version) +
                          " is none that Tarvelo writes");
    }
}

// SQLite keeps the file format versions in bytes 18 (write) and 19 (read) of the header. A
// write version above 2 makes SQLite open the file read-only: every write would then fail as
// if the folder were read-only, at every start, although the file itself is to blame.
void check_header(SQLite::Database& db) {
    const char* name = sqlite3_db_filename(db.getHandle(), "main");
    if (name == nullptr || *name == '\0') {
        return;
    }
    std::ifstream in(path_from_utf8(name), std::ios::binary);
    std::array<char, 20> header{};
    if (!in.read(header.data(), header.size())) {
        return; // an empty file, or one SQLite will refuse by itself
    }
    constexpr std::string_view MAGIC("SQLite format 3\0", 16);
    if (std::string_view(header.data(), MAGIC.size()) != MAGIC) {
        return;
    }
    const auto write_version = static_cast<unsigned char>(header[18]);
    const auto read_version = static_cast<unsigned char>(header[19]);
    if (write_version < 1 || write_version > 2 || read_version < 1 || read_version > 2) {
        throw DamagedFile("its header names file format " + std::to_string(write_version) + "/" +
                          std::to_string(read_version) + ", which SQLite cannot write");
    }
}

void check_layout(SQLite::Database& db) {
    const std::string queries[] = {
        std::string("SELECT ") + RESULT_COLUMNS + " FROM results",
        std::string("SELECT position, ") + LANE_COLUMNS + " FROM lane_timing",
        std::string("SELECT ") + BAR_COLUMNS + " FROM bar_figures",
        "SELECT key, value FROM preferences",
        "SELECT song, key, value FROM song_settings",
        GAP_TIMING_QUERY,
        GAP_DRIFT_QUERY,
    };
    for (const std::string& q : queries) {
        try {
            SQLite::Statement prepared(db, q);
        } catch (const SQLite::Exception& e) {
            not_ours(e);
        }
    }
}

} // namespace

int inspect(SQLite::Database& db) {
    try {
        check_header(db);
        const int version = schema_version(db);
        refuse_unknown(version);
        const std::string verdict = db.execAndGet("PRAGMA quick_check(1)").getString();
        if (verdict != "ok") {
            throw DamagedFile("it is damaged: " + verdict);
        }
        if (version == SCHEMA_VERSION) {
            check_layout(db);
        }
        return version;
    } catch (const SQLite::Exception& e) {
        if (is_trouble_around_the_file(e)) {
            throw;
        }
        // Nothing is written here, so any other failure lies in what the file holds.
        throw_damaged(e);
    }
}

void migrate(SQLite::Database& db) {
    if (schema_version(db) == SCHEMA_VERSION) {
        return;
    }
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Read again under the write lock: another trainer may have migrated the file meanwhile.
    const int from = schema_version(db);
    refuse_unknown(from);
    try {
        for (int v = from; v < SCHEMA_VERSION; ++v) {
            STEPS[v](db);
        }
    } catch (const SQLite::Exception& e) {
        // Tables or views of the same names but other shapes make the steps fail as SQL;
        // a busy, full or read-only file fails otherwise and is no reason to give it up.
        const int code = e.getErrorCode() & 0xff;
        if (code == SQLITE_ERROR || code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH) {
            not_ours(e);
        }
        if (!is_trouble_around_the_file(e)) {
            throw_damaged(e);
        }
        throw;
    }
    db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    check_layout(db);
    tx.commit();
}

} // namespace tarvelo::history
