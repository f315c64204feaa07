/*
 * Builds sample results, compares them field by field and produces history files in older layouts
 * for the tests to upgrade. Old files are made backwards: results are recorded through the present
 * HistoryDb, then a raw connection strips what the older layout lacked and lowers the version
 * number. The second layout starts from the third and strips further. A recorder collects the
 * console lines of a HistoryDb, so that tests can require silence or a certain message.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "tests/groovegen/temp_dir.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::practice_test {

using groovegen::test::TempDir;

// A result with every field set to something of its own, derived from n.
inline PlayResult sample_result(int n, const std::string& song = "groove.mid") {
    PlayResult r;
    // Time grows with n, so a larger n is a newer result; tests of the order rely on this.
    r.unix_time = 1797330153 + n;
    r.song = song;
    r.length = 83.25 + n;
    r.tempo = 70 + n;
    r.offset_ms = -12 + n;
    // Falls as n rises while offset_ms climbs, so for the small n used in tests the two differ and
    // a mix-up of them shows.
    r.correction_ms = 40 - n;
    r.perfect = 100 + n;
    r.great = 20 + n;
    r.good = 5 + n;
    r.miss = 3 + n;
    r.extra = 7 + n;
    r.unplayed = 2 + n;
    r.score = 5'000'000'000LL + n; // beyond 32 bits
    r.max_combo = 90 + n;
    r.accuracy = 93.4567 + n / 100.0;
    // Only the snare lane carries dynamics, so one result covers lanes both with and without them.
    r.lanes = {{"Kick", {40 + n, 1.5, 6.25, {}}},
               {"Snare", {30, 40.0 + n, 8.5, DynamicsResult{20, 75.0, 6.5 + n, 3, 2}}},
               {"Hi-Hat", {55, -12.75, 4.0, {}}}};
    r.dynamics = DynamicsResult{60 + n, 81.25, 9.75, 5 + n, 6};
    // A bar that passed no note between two that did.
    r.bars = {{4 + n, 1, 0, 12.5, 3.25}, {}, {8, 0, 2, -4.0 - n, 6.5}};
    return r;
}

inline PlayResult sample_pass(int n, int pass, const std::string& song = "groove.mid") {
    PlayResult r = sample_result(n, song);
    r.pass = pass;
    // Counted in bars, from 5 to 8; a test wanting the other kind of section replaces it.
    r.section = LoopSection{true, 5, 8};
    return r;
}

// Every field but the id.
inline void expect_same_result(const PlayResult& got, const PlayResult& want) {
    EXPECT_EQ(got.unix_time, want.unix_time);
    EXPECT_EQ(got.song, want.song);
    EXPECT_DOUBLE_EQ(got.length, want.length);
    EXPECT_EQ(got.tempo, want.tempo);
    EXPECT_EQ(got.offset_ms, want.offset_ms);
    EXPECT_EQ(got.correction_ms, want.correction_ms);
    EXPECT_EQ(got.perfect, want.perfect);
    EXPECT_EQ(got.great, want.great);
    EXPECT_EQ(got.good, want.good);
    EXPECT_EQ(got.miss, want.miss);
    EXPECT_EQ(got.extra, want.extra);
    EXPECT_EQ(got.unplayed, want.unplayed);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.max_combo, want.max_combo);
    EXPECT_DOUBLE_EQ(got.accuracy, want.accuracy);
    // A size mismatch ends this function, as the loop below indexes both lists by the wanted size.
    // The calling test goes on.
    ASSERT_EQ(got.lanes.size(), want.lanes.size());
    for (std::size_t i = 0; i < want.lanes.size(); ++i) {
        EXPECT_EQ(got.lanes[i].first, want.lanes[i].first);
        EXPECT_EQ(got.lanes[i].second.count, want.lanes[i].second.count);
        EXPECT_DOUBLE_EQ(got.lanes[i].second.mean_ms, want.lanes[i].second.mean_ms);
        EXPECT_DOUBLE_EQ(got.lanes[i].second.spread_ms, want.lanes[i].second.spread_ms);
        EXPECT_EQ(got.lanes[i].second.dynamics, want.lanes[i].second.dynamics);
    }
    EXPECT_EQ(got.dynamics, want.dynamics);
    EXPECT_EQ(got.pass, want.pass);
    EXPECT_EQ(got.bars, want.bars);
    // Presence has to agree first, because the block below dereferences both sections after
    // testing only the wanted one.
    ASSERT_EQ(got.section.has_value(), want.section.has_value());
    if (want.section) {
        EXPECT_EQ(got.section->in_bars, want.section->in_bars);
        EXPECT_DOUBLE_EQ(got.section->from, want.section->from);
        EXPECT_DOUBLE_EQ(got.section->to, want.section->to);
    }
}

inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A history of the third layout (schema 2: no bar figures yet) holding the results.
inline void write_third_layout(const std::filesystem::path& path,
                               const std::vector<PlayResult>& results) {
    {
        // This scope must end before the raw connection alters the file: dropping a table and
        // leaving WAL mode both need the database free of other users.
        HistoryDb db(path, {});
        for (const PlayResult& r : results) {
            db.record(r);
        }
    }
    SQLite::Database raw(path, SQLite::OPEN_READWRITE);
    // The bar figures of the given results go with the table, so a caller must expect them back
    // without bars.
    raw.exec("DROP TABLE bar_figures");
    // The upgrade on the next open goes by this number, so it has to match the tables left behind.
    raw.exec("PRAGMA user_version = 2");
    // Leaving WAL mode puts all the data into the main file.
    raw.exec("PRAGMA journal_mode = DELETE");
}

// A history of the second layout (schema 1: no dynamics columns yet) holding the results.
inline void write_second_layout(const std::filesystem::path& path,
                                const std::vector<PlayResult>& results) {
    write_third_layout(path, results);
    SQLite::Database raw(path, SQLite::OPEN_READWRITE);
    // Both tables name their dynamics columns alike, so the same five are dropped from each.
    for (const char* table : {"results", "lane_timing"}) {
        for (const char* column :
             {"dyn_judged", "dyn_accuracy", "evenness", "too_soft", "too_loud"}) {
            raw.exec(std::string("ALTER TABLE ") + table + " DROP COLUMN " + column);
        }
    }
    raw.exec("PRAGMA user_version = 1");
    raw.exec("PRAGMA journal_mode = DELETE");
}

// Console lines said by a HistoryDb.
struct ConsoleLines {
    std::vector<std::string> lines;
    HistoryDb::Console sink() {
        // The sink keeps a pointer to this object, which must stay in place for as long as the
        // HistoryDb may speak.
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

} // namespace tarvelo::practice_test
