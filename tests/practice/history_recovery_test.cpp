// Files the history cannot use: moved aside by the trainer, refused by a reader.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/file_io.h"
#include "tests/practice/history_fixture.h"

namespace tarvelo::practice_test {
namespace {

namespace fs = std::filesystem;
using groovegen::test::names_in;

// Gives 5890 bytes: 200 lines of 26 characters, the number's one to three digits and a newline.
// That is well beyond SQLite's 100-byte header, so it is the header's content that gets refused
// and not a file cut short.
std::string garbage() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "this is no database, line " + std::to_string(i) + "\n";
    }
    return text;
}

// A good history with enough results to span many pages, closed (so the log is folded in).
void make_history(const fs::path& path, int results) {
    // The empty sink drops console lines. The destructor at the end of the function closes the
    // database, and callers rely on that: they go on to cut the file, patch it or read its bytes.
    HistoryDb db(path, {});
    for (int i = 0; i < results; ++i) {
        db.record(sample_result(i));
    }
}

// Works on the file through a plain SQLite connection, past the checks of HistoryDb. A missing
// file is created, so a case can build a foreign database from nothing; the connection is closed
// again on return.
void run_sql(const fs::path& path, const char* sql) {
    SQLite::Database raw(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec(sql);
}

void set_header_byte(const fs::path& path, std::streamoff offset, char value) {
    // Opening for both reading and writing keeps the content; with out alone the stream would
    // empty the file first. The file must already exist, as this mode creates none.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.put(value);
}

// A good history whose header says the schema version is this one.
std::function<void(const fs::path&)> at_version(int version) {
    // The version is captured by value because the returned function runs long after this call has
    // ended.
    return [version](const fs::path& p) {
        make_history(p, 3);
        run_sql(p, ("PRAGMA user_version = " + std::to_string(version)).c_str());
    };
}

// A good history whose header's write version byte is 3.
void with_write_version_3(const fs::path& p) {
    make_history(p, 3);
    // Byte 18 of an SQLite header is the write version and byte 19 the read version. Only the
    // first is changed, hence the "3/2" in the expected messages.
    set_header_byte(p, 18, 3);
}

// One way to spoil a history. The path given to make must be free: some makers create a folder or
// copy a file there, which fails or goes wrong over a leftover.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason; // part of the console line
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> cases = {
        {"garbage", [](const fs::path& p) { write_text_file(p, garbage()); },
         "file is not a database"},
        {"truncated",
         [](const fs::path& p) {
             make_history(p, 400);
             // Cutting at half the size leaves a valid header at the front, while pages that the
             // tables still point to are gone. The 400 results see to it that there are such pages
             // to lose.
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         "malformed"},
        {"newer schema", at_version(5), "written by a newer Tarvelo (schema 5, this one knows 4)"},
        // Found by fuzzing: a negative version indexed before the table of upgrade steps.
        {"negative schema version", at_version(-83886081),
         "its schema version -83886081 is none that Tarvelo writes"},
        {"the largest schema version", at_version(2147483647),
         "written by a newer Tarvelo (schema 2147483647, this one knows 4)"},
        // SQLite opens such a file read-only, as if the folder were.
        {"a header's write version above 2", with_write_version_3,
         "its header names file format 3/2, which SQLite cannot write"},
        {"foreign tables",
         [](const fs::path& p) { run_sql(p, "CREATE TABLE results (x); PRAGMA user_version = 1"); },
         "its tables are not the history's"},
        {"a view in the way of the first layout's migration",
         [](const fs::path& p) { run_sql(p, "CREATE VIEW results AS SELECT 1 AS x"); },
         "its tables are not the history's (views may not be indexed)"},
        // Found by fuzzing: a header SQLite reads but a schema format it does not know.
        {"unsupported schema format",
         [](const fs::path& p) {
             fs::copy_file(fs::path(TARVELO_FIXTURES_DIR) / "history" / "unsupported_format.sqlite",
                           p);
         },
         "(unsupported file format)"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "(it is not a file)"},
    };
    return cases;
}

class Recovery : public ::testing::Test {
  protected:
    // Only names the path; each test decides what, if anything, lies there.
    fs::path file() const { return dir.path() / "Tarvelo-history.sqlite"; }
    TempDir dir;
};

TEST_F(Recovery, DamagedFileIsMovedAsideAndANewOneStarted) {
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        d.make(file());
        // Asked before HistoryDb opens the path, since afterwards a new database lies there. The
        // folder case has no bytes to compare and is checked by its type alone.
        const bool is_file = fs::is_regular_file(file());
        std::vector<std::uint8_t> bytes;
        if (is_file) {
            bytes = read_file_bytes(file());
        }

        ConsoleLines console;
        HistoryDb db(file(), console.sink());
        // A failed assertion leaves the whole test, so the cases after it do not run; the console
        // line is printed to tell why.
        ASSERT_TRUE(db.enabled()) << (console.lines.empty() ? "" : console.lines[0]);
        const fs::path moved = dir.path() / "Tarvelo-history.sqlite.bad";
        ASSERT_EQ(console.lines.size(), 1u);
        const std::string& line = console.lines[0];
        EXPECT_NE(line.find(d.reason), std::string::npos) << line;
        EXPECT_NE(line.find("moved it to " + moved.string() + " and started a new one."),
                  std::string::npos)
            << line;
        if (is_file) {
            EXPECT_EQ(read_file_bytes(moved), bytes); // moved, not touched
        } else {
            EXPECT_TRUE(fs::is_directory(moved));
        }
        // A row number above 0 means the result was stored; a disabled history answers 0. The
        // single result then shows that the new file started empty.
        EXPECT_GT(db.record(sample_result(1)), 0);
        EXPECT_EQ(db.results().size(), 1u);

        // Clears the moved file too. Were it left, the next case would be moved to a numbered name
        // such as ".bad-2" and the path expected above would be wrong.
        for (const std::string& name : names_in(dir.path())) {
            fs::remove_all(dir.path() / name);
        }
    }
}

TEST_F(Recovery, CompanionsMoveAlongAndEarlierBadFilesStay) {
    write_text_file(file(), garbage());
    {
        // This opening moves the first garbage to ".bad" and stores a result in the new file. The
        // block closes it before the file is overwritten.
        HistoryDb first(file(), {});
        first.record(sample_result(1));
    }
    // Damage again, this time with a log and an index beside the file.
    write_text_file(file(), garbage());
    write_text_file(file().string() + "-wal", "old log");
    write_text_file(file().string() + "-shm", "old index");
    ConsoleLines console;
    HistoryDb db(file(), console.sink());
    ASSERT_EQ(console.lines.size(), 1u);
    // The word after the name pins its end, so that "bad-2" cannot match as the start of a longer
    // number.
    EXPECT_NE(console.lines[0].find("Tarvelo-history.sqlite.bad-2 and"), std::string::npos)
        << console.lines[0];
    EXPECT_TRUE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad"));
    // The exact text proves that this is the old log itself and not one made for the new database.
    EXPECT_EQ(read_file_bytes(dir.path() / "Tarvelo-history.sqlite.bad-2-wal"),
              std::vector<std::uint8_t>({'o', 'l', 'd', ' ', 'l', 'o', 'g'}));
    EXPECT_TRUE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad-2-shm"));
    EXPECT_TRUE(db.results().empty());
}

TEST_F(Recovery, WhereNoFileCanBeMadeTheHistoryIsDisabledAndSaysSoOnce) {
    // A regular file where the folder should be: even root cannot create the database there.
    write_text_file(dir.path() / "not-a-folder", "x");
    ConsoleLines console;
    HistoryDb db(dir.path() / "not-a-folder" / "Tarvelo-history.sqlite", console.sink());
    EXPECT_FALSE(db.enabled());
    EXPECT_EQ(db.record(sample_result(1)), 0);
    EXPECT_TRUE(db.results().empty());
    EXPECT_TRUE(db.songs().empty());
    db.set_preference("correction_ms", "40");
    EXPECT_EQ(db.preference("correction_ms"), std::nullopt);
    db.set_song_setting("a.mid", "loop", "{}");
    EXPECT_EQ(db.song_setting("a.mid", "loop"), std::nullopt);
    // Checked after all the calls above, so it also shows that none of them added a line of its
    // own.
    ASSERT_EQ(console.lines.size(), 1u);
    // A search backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(console.lines[0].rfind(
                  "History disabled for this run: " + (dir.path() / "not-a-folder").string(), 0),
              0u)
        << console.lines[0];
}

// "Out of memory" also answers some malformed schemas, but where memory really is short a good
// history is no damaged one: it stays where it is, and the run goes without it.
TEST_F(Recovery, AGoodHistoryIsNotMovedAsideWhileMemoryIsShort) {
    make_history(file(), 3);
    const std::vector<std::uint8_t> bytes = read_file_bytes(file());
    ConsoleLines console;
    // Leaves SQLite 4096 bytes above what it holds now. The limit counts for the whole process, so
    // the good history is made and its bytes are read before it is set.
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 4096);
    bool enabled = true;
    {
        HistoryDb db(file(), console.sink());
        enabled = db.enabled();
    }
    // Zero lifts the limit. Without this the last check here, and later tests in the same process,
    // would run short as well.
    sqlite3_hard_heap_limit64(0);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("History disabled for this run: ", 0), 0u) << console.lines[0];
    EXPECT_EQ(read_file_bytes(file()), bytes);
    EXPECT_FALSE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad"));
    EXPECT_EQ(HistoryDb(file(), {}).results().size(), 3u);
}

constexpr const char* OLDER_LAYOUT =
    "has the layout of an older Tarvelo; the trainer brings it up to date when it next starts.";

TEST_F(Recovery, ReaderRefusesWhatItCannotUseAndLeavesItAlone) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // The whole message after the path and a space, compared for equality and not as a part.
        const char* error;
    };
    const std::vector<Case> cases = {
        {"garbage", [](const fs::path& p) { write_text_file(p, garbage()); },
         "cannot be read: file is not a database."},
        {"newer schema", at_version(5),
         "cannot be read: it was written by a newer Tarvelo (schema 5, this one knows 4)."},
        {"negative schema version", at_version(-1),
         "cannot be read: its schema version -1 is none that Tarvelo writes."},
        {"a header's write version above 2", with_write_version_3,
         "cannot be read: its header names file format 3/2, which SQLite cannot write."},
        // Every older layout gets the same sentence, not the error of a query.
        {"first layout",
         [](const fs::path& p) {
             run_sql(p, "CREATE TABLE results (id INTEGER PRIMARY KEY, song TEXT)");
         },
         OLDER_LAYOUT},
        {"second layout", [](const fs::path& p) { write_second_layout(p, {sample_result(1)}); },
         OLDER_LAYOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(file());
        const std::vector<std::uint8_t> bytes = read_file_bytes(file());
        // The list of names catches what the file's bytes cannot: a log, an index or a moved copy
        // left beside it.
        const std::vector<std::string> names = names_in(dir.path());
        try {
            // Returning at all is the failure. An exception of another type is not caught here and
            // fails the test too.
            HistoryDb::open_read_only(file());
            ADD_FAILURE() << "opened";
        } catch (const HistoryError& e) {
            EXPECT_EQ(std::string(e.what()), file().string() + " " + c.error);
        }
        EXPECT_EQ(read_file_bytes(file()), bytes);
        EXPECT_EQ(names_in(dir.path()), names);
        fs::remove(file());
    }
    // The loop has removed the file, so this is the missing one: a reader reports it and does not
    // create it.
    EXPECT_THROW(HistoryDb::open_read_only(file()), HistoryError);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Recovery, ReaderSeesWhatTheTrainerWroteWithoutWritingItself) {
    HistoryDb trainer(file(), {});
    trainer.record(sample_result(1));
    trainer.record(sample_result(2, "other.mid"));
    // Taken while the trainer is still open, so files it keeps beside the database are in the list
    // and only additions by the reader would show.
    const std::vector<std::string> names = names_in(dir.path());

    HistoryDb reader = HistoryDb::open_read_only(file());
    const std::vector<PlayResult> got = reader.results("groove.mid");
    ASSERT_EQ(got.size(), 1u);
    expect_same_result(got[0], sample_result(1));
    EXPECT_EQ(reader.songs(), (std::vector<std::string>{"groove.mid", "other.mid"}));
    EXPECT_EQ(names_in(dir.path()), names);

    // A new, empty file (as SQLite leaves it) reads as no results.
    write_text_file(dir.path() / "empty.sqlite", "");
    EXPECT_TRUE(HistoryDb::open_read_only(dir.path() / "empty.sqlite").results().empty());
}

} // namespace
} // namespace tarvelo::practice_test
