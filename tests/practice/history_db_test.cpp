// The history over real SQLite files in a temporary folder.
#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "tests/practice/history_fixture.h"
#include "trainer/practice/history_schema.h"

namespace tarvelo::practice_test {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder and a console recorder of its own. Several tests write
// through one HistoryDb, let its scope end, then read through a second one or a raw SQLite
// connection, so that only what reached the file can pass.
class History : public ::testing::Test {
  protected:
    // Naming the path creates nothing, so a test can lay down an older layout here before its
    // first open().
    fs::path file() const { return dir.path() / "Tarvelo-history.sqlite"; }
    // Each call makes a new HistoryDb on the same file. The sink points at the fixture's console,
    // which outlives a HistoryDb local to a test body.
    HistoryDb open() { return HistoryDb(file(), console.sink()); }

    TempDir dir;
    ConsoleLines console;
};

// Sorting by name gives the list a fixed order, so it can be compared whole with a literal: an
// extra table fails the test just as a missing one does.
std::vector<std::string> table_names(SQLite::Database& db) {
    std::vector<std::string> names;
    SQLite::Statement q(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (q.executeStep()) {
        names.push_back(q.getColumn(0).getString());
    }
    return names;
}

TEST_F(History, NewFileHasTheCurrentSchemaInWalMode) {
    AppDirs dirs = app_dirs_for(dir.path());
    // Must be set before history_path() is called, as the expected path lies under this folder.
    dirs.config_dir = dir.path() / "config" / "Tarvelo";
    const fs::path nested = history_path(dirs);
    EXPECT_EQ(nested, dir.path() / "config" / "Tarvelo" / "Tarvelo-history.sqlite");
    {
        HistoryDb db(nested, console.sink());
        EXPECT_TRUE(db.enabled());
    }
    // The first connection is closed by now. WAL mode is stored in the database file itself, so a
    // fresh read-only connection still reports it.
    SQLite::Database raw(nested, SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), history::SCHEMA_VERSION);
    EXPECT_EQ(raw.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(table_names(raw),
              (std::vector<std::string>{"bar_figures", "gap_drift", "gap_timing", "lane_timing",
                                        "preferences", "results", "song_settings"}));
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(History, EveryFieldComesBackAsRecorded) {
    PlayResult whole = sample_result(1);
    PlayResult pass = sample_pass(2, 3);
    // Replaces the bar section of sample_pass() with one not counted in bars, whose fractional
    // ends must survive storage.
    pass.section = LoopSection{false, 12.5, 20.75};
    PlayResult no_lanes = sample_result(3);
    // An empty lane list and absent dynamics must come back as empty and absent, not as rows or
    // figures of zero.
    no_lanes.lanes.clear();
    no_lanes.dynamics.reset(); // a song without dynamics
    std::vector<std::int64_t> ids;
    {
        HistoryDb db = open();
        for (const PlayResult* r : {&whole, &pass, &no_lanes}) {
            ids.push_back(db.record(*r));
        }
    }
    EXPECT_GT(ids[0], 0);
    EXPECT_GT(ids[1], ids[0]);
    EXPECT_GT(ids[2], ids[1]);

    HistoryDb db = open(); // read back from the file, not from anything the first one kept
    const std::vector<PlayResult> got = db.results();
    ASSERT_EQ(got.size(), 3u);
    // Results come newest first and sample_result(n) is n seconds later for a larger n, so the ids
    // appear in reverse of the recording order.
    EXPECT_EQ(got[0].id, ids[2]);
    expect_same_result(got[0], no_lanes);
    EXPECT_EQ(got[1].id, ids[1]);
    expect_same_result(got[1], pass);
    EXPECT_EQ(got[2].id, ids[0]);
    expect_same_result(got[2], whole);
    EXPECT_TRUE(console.lines.empty());
}

// The gap click's figures come back with their result, one song's alone where asked, and a
// result without them has none.
TEST_F(History, GapClickFiguresComeBackWithTheirResult) {
    PlayResult gapped = sample_result(1);
    SilentStretch drifting;
    drifting.first_bar = 2;
    drifting.last_bar = 3;
    drifting.drift_ms_per_bar = 4.5;
    // Its drift is left unset and must be read back as no value, which differs from a drift of 0.
    SilentStretch unknown;
    unknown.first_bar = 6;
    unknown.last_bar = 7;
    gapped.gap = GapResult{{{16, 1.5, 6.0}, {12, 14.0, 9.5}}, {drifting, unknown}};
    PlayResult other = sample_result(2, "fill.mid");
    // A gap result with no stretches: it must stay distinct from the plain result below, which has
    // no gap result at all.
    other.gap = GapResult{{{4, 0.0, 1.0}, {0, 0.0, 0.0}}, {}};
    PlayResult plain = sample_result(3);
    {
        HistoryDb db = open();
        for (const PlayResult* r : {&gapped, &other, &plain}) {
            db.record(*r);
        }
    }
    HistoryDb db = open();
    // Of the three results, 1 and 3 belong to this song. Newest first puts the plain one at index
    // 0 and the gapped one at index 1.
    const std::vector<PlayResult> got = db.results("groove.mid");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].gap);
    ASSERT_TRUE(got[1].gap);
    const GapResult& g = *got[1].gap;
    EXPECT_EQ(g.timing.heard.strokes, 16);
    EXPECT_DOUBLE_EQ(g.timing.heard.mean_ms, 1.5);
    EXPECT_DOUBLE_EQ(g.timing.heard.spread_ms, 6.0);
    EXPECT_EQ(g.timing.silent.strokes, 12);
    EXPECT_DOUBLE_EQ(g.timing.silent.mean_ms, 14.0);
    EXPECT_DOUBLE_EQ(g.timing.silent.spread_ms, 9.5);
    ASSERT_EQ(g.stretches.size(), 2u);
    EXPECT_EQ(g.stretches[0].first_bar, 2);
    EXPECT_EQ(g.stretches[0].last_bar, 3);
    EXPECT_EQ(g.stretches[0].drift_ms_per_bar, 4.5);
    EXPECT_EQ(g.stretches[1].first_bar, 6);
    EXPECT_FALSE(g.stretches[1].drift_ms_per_bar);
    // Without a song the order is 3, 2, 1, so index 1 is the fill.mid result.
    const std::vector<PlayResult> all = db.results();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_TRUE(all[1].gap);
    EXPECT_EQ(all[1].gap->timing.heard.strokes, 4);
    EXPECT_TRUE(all[1].gap->stretches.empty());
    EXPECT_TRUE(console.lines.empty());
}

// The weak spots read a song's last results with their bars, and no more of them.
TEST_F(History, RecentResultsOfASongComeNewestFirstWithTheirBars) {
    HistoryDb db = open();
    for (int n = 1; n <= 4; ++n) {
        db.record(sample_result(n, n == 3 ? "fill.mid" : "groove.mid"));
    }
    // Results 1, 2 and 4 are of this song, so a limit of 2 gives 4 and 2. Were the limit applied
    // before the song filter, it would take 4 and 3 and leave a single match.
    const std::vector<PlayResult> got = db.recent_results("groove.mid", 2);
    ASSERT_EQ(got.size(), 2u);
    expect_same_result(got[0], sample_result(4));
    expect_same_result(got[1], sample_result(2));
    // A limit of 0 means no results, not an unlimited number.
    EXPECT_TRUE(db.recent_results("groove.mid", 0).empty());
    EXPECT_TRUE(db.recent_results("none.mid", 5).empty());
}

TEST_F(History, ResultWithoutTimeIsStampedWhenRecorded) {
    HistoryDb db = open();
    PlayResult r = sample_result(0);
    // Zero stands for "no time given" and makes record() fill in the current time; other tests set
    // a time and expect it back unchanged.
    r.unix_time = 0;
    const auto before = std::chrono::system_clock::now();
    db.record(r);
    const auto after = std::chrono::system_clock::now();
    const auto stamped =
        std::chrono::system_clock::time_point(std::chrono::seconds(db.results().at(0).unix_time));
    // The stamp holds whole seconds, so the lower bound is rounded down too: recorded at 10.7 s it
    // reads 10, which is below the unrounded start. The upper bound needs no rounding, because
    // cutting off the fraction only makes the stamp earlier.
    EXPECT_GE(stamped, std::chrono::floor<std::chrono::seconds>(before));
    EXPECT_LE(stamped, after);
}

TEST_F(History, NewestFirstTiesByLaterRecordAndOneSongOnRequest) {
    HistoryDb db = open();
    struct Row {
        int time_step;
        const char* song;
    };
    // Recorded out of time order, with two pairs at the same second.
    const Row rows[] = {{5, "b.mid"}, {1, "a.mid"}, {5, "a.mid"}, {9, "B.mid"}, {1, "b.mid"}};
    std::vector<std::int64_t> ids;
    for (const Row& row : rows) {
        PlayResult r = sample_result(0, row.song);
        r.unix_time = 1000 + row.time_step;
        ids.push_back(db.record(r));
    }
    std::vector<std::int64_t> order;
    for (const PlayResult& r : db.results()) {
        order.push_back(r.id);
    }
    // The times are 1005, 1001, 1005, 1009 and 1001. Row 3 is newest; rows 2 and 0 tie at 1005,
    // and rows 4 and 1 at 1001, where the later recorded row goes first.
    EXPECT_EQ(order, (std::vector<std::int64_t>{ids[3], ids[2], ids[0], ids[4], ids[1]}));

    std::vector<std::int64_t> of_b;
    for (const PlayResult& r : db.results("b.mid")) {
        // The song name is matched by exact case: the row for "B.mid" must not appear here.
        EXPECT_EQ(r.song, "b.mid");
        EXPECT_EQ(r.lanes.size(), 3u);
        of_b.push_back(r.id);
    }
    EXPECT_EQ(of_b, (std::vector<std::int64_t>{ids[0], ids[4]}));
    // Skipping lanes leaves only the lane lists empty; the ids, the order and the other figures,
    // such as the score checked below, are still read.
    const std::vector<PlayResult> without_lanes = db.results("b.mid", HistoryDb::Lanes::skip);
    ASSERT_EQ(without_lanes.size(), 2u);
    EXPECT_EQ(without_lanes[1].id, ids[4]);
    EXPECT_EQ(without_lanes[1].score, sample_result(0).score);
    EXPECT_TRUE(without_lanes[1].lanes.empty());
    EXPECT_TRUE(db.results("c.mid").empty());
    // By character code, as the song list sorts: upper case first.
    EXPECT_EQ(db.songs(), (std::vector<std::string>{"B.mid", "a.mid", "b.mid"}));
}

TEST_F(History, PreferencesAndSongSettingsPersist) {
    {
        HistoryDb db = open();
        EXPECT_EQ(db.preference("correction_ms"), std::nullopt);
        db.set_preference("correction_ms", "25");
        // A second write under the same key replaces the value, so 40 is expected after reopening.
        db.set_preference("correction_ms", "40");
        db.set_song_setting("a.mid", "loop", R"({"from":5,"to":8,"on":true})");
        db.set_song_setting("b.mid", "loop", R"({"from":1,"to":2,"on":false})");
        // Settings are kept per song and name: this replaces the loop of a.mid and must leave that
        // of b.mid alone.
        db.set_song_setting("a.mid", "loop", R"({"from":5,"to":9,"on":true})");
    }
    HistoryDb db = open();
    EXPECT_EQ(db.preference("correction_ms"), "40");
    EXPECT_EQ(db.song_setting("a.mid", "loop"), R"({"from":5,"to":9,"on":true})");
    EXPECT_EQ(db.song_setting("b.mid", "loop"), R"({"from":1,"to":2,"on":false})");
    EXPECT_EQ(db.song_setting("c.mid", "loop"), std::nullopt);
    // A known song with an unknown setting gives no value, just as an unknown song does.
    EXPECT_EQ(db.song_setting("a.mid", "speed"), std::nullopt);
    // Checked before the refused write below, so that the one line counted afterwards can only
    // come from that write.
    EXPECT_TRUE(console.lines.empty());

    // A song setting must be JSON: the table refuses anything else and keeps the old value.
    db.set_song_setting("a.mid", "loop", "{from: 5");
    EXPECT_EQ(db.song_setting("a.mid", "loop"), R"({"from":5,"to":9,"on":true})");
    ASSERT_EQ(console.lines.size(), 1u);
    // rfind() with position 0 tests for a prefix. The rest of the line is left open, since only
    // the start is fixed here.
    EXPECT_EQ(console.lines[0].rfind("History: storing a song setting failed: ", 0), 0u)
        << console.lines[0];
}

// The layout before the schema had a version number: no correction, no loop passes.
constexpr const char* FIRST_LAYOUT = R"sql(
CREATE TABLE results (
    id INTEGER PRIMARY KEY, unix_time INTEGER NOT NULL, song TEXT NOT NULL,
    length REAL NOT NULL, tempo INTEGER NOT NULL, offset_ms INTEGER NOT NULL,
    perfect INTEGER NOT NULL, great INTEGER NOT NULL, good INTEGER NOT NULL,
    miss INTEGER NOT NULL, extra INTEGER NOT NULL, unplayed INTEGER NOT NULL,
    score INTEGER NOT NULL, max_combo INTEGER NOT NULL, accuracy REAL NOT NULL);
CREATE TABLE lane_timing (
    result_id INTEGER NOT NULL REFERENCES results (id) ON DELETE CASCADE,
    position INTEGER NOT NULL, lane TEXT NOT NULL, count INTEGER NOT NULL,
    mean_ms REAL NOT NULL, spread_ms REAL NOT NULL,
    PRIMARY KEY (result_id, position)) WITHOUT ROWID;
INSERT INTO results VALUES
    (1, 1700000000, 'groove.mid', 83.5, 90, 15, 100, 20, 5, 3, 7, 2, 41234, 88, 92.5),
    (2, 1700000100, 'fill.mid', 12.0, 100, 0, 10, 0, 0, 1, 0, 0, 3010, 10, 90.9);
INSERT INTO lane_timing VALUES
    (1, 0, 'Kick', 40, 1.5, 6.25), (1, 1, 'Snare', 30, 40.0, 8.5), (2, 0, 'Snare', 11, -3.0, 2.0);
)sql";

// The raw script never sets user_version, so SQLite reports 0 for this file, and opening it has to
// add what the tables lack without touching their rows.
TEST_F(History, FirstLayoutIsMigratedOnOpenKeepingItsRows) {
    {
        SQLite::Database raw(file(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec(FIRST_LAYOUT);
    }
    HistoryDb db = open();
    // The message after << is evaluated only when the check fails, that is when there is a line,
    // so at(0) does not throw on an empty list.
    EXPECT_TRUE(console.lines.empty()) << console.lines.at(0);
    EXPECT_FALSE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad"));

    const std::vector<PlayResult> old = db.results();
    ASSERT_EQ(old.size(), 2u);
    // Fields not set here keep their defaults, which is what a migrated row must show for
    // everything the first layout could not hold, dynamics and bar figures included.
    PlayResult want;
    want.unix_time = 1700000000;
    want.song = "groove.mid";
    want.length = 83.5;
    want.tempo = 90;
    want.offset_ms = 15;
    want.perfect = 100;
    want.great = 20;
    want.good = 5;
    want.miss = 3;
    want.extra = 7;
    want.unplayed = 2;
    want.score = 41234;
    want.max_combo = 88;
    want.accuracy = 92.5;
    want.lanes = {{"Kick", {40, 1.5, 6.25, {}}}, {"Snare", {30, 40.0, 8.5, {}}}};
    expect_same_result(old[1], want); // correction 0, a whole play-through, no section
    EXPECT_EQ(old[0].song, "fill.mid");
    // The row stored at 1700000100 is newer than the other by 100 s, so it comes first.
    ASSERT_EQ(old[0].lanes.size(), 1u);
    EXPECT_DOUBLE_EQ(old[0].lanes[0].second.mean_ms, -3.0);

    // The new columns and tables work at once.
    const PlayResult pass = sample_pass(5, 2);
    const std::int64_t id = db.record(pass);
    // The two migrated rows keep ids 1 and 2, and a new result continues after them.
    EXPECT_EQ(id, 3);
    expect_same_result(db.results("groove.mid").at(0), pass);
    db.set_preference("correction_ms", "40");
    EXPECT_EQ(db.preference("correction_ms"), "40");

    SQLite::Database raw(file(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), history::SCHEMA_VERSION);
}

// Every version below the current one is upgraded in place, its rows kept: the second layout,
// and the current tables in a file that says version 0.
TEST_F(History, OlderVersionsAreUpgradedKeepingTheirRows) {
    // Takes out of the expected result what the second layout has no place for: dynamics of the
    // song and of each lane, and the bars.
    PlayResult older = sample_result(1);
    older.dynamics.reset();
    older.bars.clear();
    for (auto& lane : older.lanes) {
        lane.second.dynamics.reset();
    }
    PlayResult without_bars = sample_result(1);
    without_bars.bars.clear();
    // Each case pairs a function that writes the file with the result expected from it. The
    // functions run later, inside the loop, and refer to the locals above, which outlive this
    // list.
    const std::vector<std::tuple<const char*, std::function<void()>, const PlayResult*>> cases = {
        {"third layout", [&] { write_third_layout(file(), {without_bars}); }, &without_bars},
        {"second layout", [&] { write_second_layout(file(), {older}); }, &older},
        {"current tables at version 0",
         [&] {
             // Version 0 covers more than one set of tables: FIRST_LAYOUT has no correction
             // column, while this file keeps the one HistoryDb made. The upgrade therefore has to
             // cope with columns that are already there.
             write_second_layout(file(), {older});
             SQLite::Database raw(file(), SQLite::OPEN_READWRITE);
             raw.exec("PRAGMA user_version = 0");
         },
         &older},
    };
    for (const auto& [name, make, kept] : cases) {
        SCOPED_TRACE(name);
        make();
        {
            HistoryDb db = open();
            EXPECT_TRUE(console.lines.empty()) << console.lines.at(0);
            const std::vector<PlayResult> got = db.results();
            ASSERT_EQ(got.size(), 1u);
            expect_same_result(got[0], *kept);
            const PlayResult with_dynamics = sample_result(2);
            db.record(with_dynamics);
            // Sample 2 is one second newer than the migrated row, so it is at index 0.
            expect_same_result(db.results().at(0), with_dynamics);
        }
        SQLite::Database raw(file(), SQLite::OPEN_READONLY);
        EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), history::SCHEMA_VERSION);
        EXPECT_FALSE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad"));
        // All cases use one path. A leftover database would add its rows to the next case and
        // break the count of one, and a stale -wal or -shm must not meet a new file. Removing a
        // file that does not exist is no error.
        fs::remove(file());
        fs::remove(file().string() + "-wal");
        fs::remove(file().string() + "-shm");
    }
}

} // namespace
} // namespace tarvelo::practice_test
