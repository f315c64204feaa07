#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "groovegen/random.h"
#include "groovegen/styles.h"

namespace tarvelo::groovegen {
namespace {

std::string row_text(const KickPattern& row) {
    std::string text;
    for (std::size_t step = 0; step < row.size(); ++step) {
        if (step > 0 && step % 4 == 0) {
            text += ' ';
        }
        text += row[step] ? 'x' : '.';
    }
    return text;
}

std::vector<std::string> rows_of(std::string_view genre) {
    std::vector<std::string> rows;
    for (const KickPattern& row : kick_patterns_for(genre)) {
        rows.push_back(row_text(row));
    }
    return rows;
}

const std::vector<std::string> ROCK_ROWS = {"x... ..x. .... x...", "x... .x.. x... .x..",
                                            "x... x... ..x. ....", "x... ..xx .... x..."};
const std::vector<HiHatMode> ROCK_HATS = {
    {"hihat", 2, 0.15}, {"hihat", 1, 0.05}, {"ride", 2, 0.10}};

TEST(StyleTables, GridAndLists) {
    EXPECT_EQ(STEP_TICKS, 120);
    EXPECT_EQ(STEPS * STEP_TICKS, 1920);
    const std::vector<std::string_view> genres(GENRES.begin(), GENRES.end());
    EXPECT_EQ(genres,
              (std::vector<std::string_view>{"rock", "pop", "metal", "punk", "funk", "jazz",
                                             "reggae", "blast", "blast_black", "blast_death"}));
    EXPECT_EQ(std::vector<std::string_view>(MODES.begin(), MODES.end()),
              (std::vector<std::string_view>{"full", "groove", "fills"}));
}

TEST(StyleTables, KickRowsPerGenre) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"metal", {"x.x. x.x. x.x. x.x.", "x.x. .xx. x.x. .xx.", "x... ..x. x.x. x.x."}},
        {"funk", {"..x. .x.. x... .x..", "x... .x.. ..x. .x..", "..x. x... .x.. x..."}},
        {"jazz", {"x... .... x... ....", ".... x... .... x...", "..x. .... ..x. ...."}},
        {"pop", {"x... ..x. .... ..x.", "x... ..x. .x.. ..x.", "x... x... x... x..."}},
        {"punk", {"x... ..x. x... ..x.", "x... x... x... x...", "x... .x.. x... .x.."}},
        {"reggae", {".... x... .... x...", ".... x... ..x. ....", "..x. .... ..x. ...."}},
        {"rock", ROCK_ROWS},
    };
    for (const auto& [genre, rows] : expected) {
        EXPECT_EQ(rows_of(genre), rows) << genre;
    }
    // Lower-cased, never trimmed; everything unnamed gets the rock rows.
    EXPECT_EQ(rows_of("METAL"), expected.at("metal"));
    EXPECT_EQ(rows_of("Metal"), expected.at("metal"));
    for (const char* other : {" metal", "", "blast_black", "waltz"}) {
        EXPECT_EQ(rows_of(other), ROCK_ROWS) << '"' << other << '"';
    }
}

TEST(StyleTables, HiHatEntriesPerGenre) {
    const std::map<std::string, std::vector<HiHatMode>> expected = {
        {"metal", {{"hihat", 1, 0.05}, {"hihat", 2, 0.10}, {"ride", 2, 0.05}}},
        {"funk", {{"hihat", 1, 0.25}, {"hihat", 2, 0.30}}},
        {"jazz", {{"ride", 2, 0.10}, {"ride", 2, 0.15}}},
        {"pop", {{"hihat", 2, 0.20}, {"hihat", 2, 0.10}, {"ride", 2, 0.05}}},
        {"punk", {{"hihat", 2, 0.05}, {"hihat", 2, 0.10}}},
        {"reggae", {{"hihat", 2, 0.25}, {"hihat", 2, 0.35}}},
        {"rock", ROCK_HATS},
        {"FUNK", {{"hihat", 1, 0.25}, {"hihat", 2, 0.30}}},
        {" funk", ROCK_HATS},
        {"", ROCK_HATS},
        {"blast_death", ROCK_HATS},
    };
    for (const auto& [genre, hats] : expected) {
        const auto got = hihat_modes_for(genre);
        EXPECT_EQ(std::vector<HiHatMode>(got.begin(), got.end()), hats) << '"' << genre << '"';
    }
}

TEST(StyleTables, TempoRangesPerGenre) {
    const std::map<std::string, TempoRange> expected = {
        {"metal", {160, 210}},
        {"blast", {200, 260}},
        {"blast_black", {200, 260}},
        {"blast_death", {200, 260}},
        {"funk", {90, 110}},
        {"jazz", {150, 190}},
        {"pop", {95, 120}},
        {"punk", {150, 210}},
        {"reggae", {70, 90}},
        {"rock", {100, 130}},
        {"Jazz", {150, 190}},
        {" jazz", {100, 130}},
        {"", {100, 130}},
    };
    for (const auto& [genre, range] : expected) {
        EXPECT_EQ(tempo_range_for(genre), range) << '"' << genre << '"';
    }
}

// Every row and every tempo of a range comes up, and nothing else does.
TEST(StyleDraws, CoverTheirTablesUniformly) {
    Rng rng(11);
    const int draws = 3000;
    for (std::string_view genre : {"rock", "metal", "jazz", "blast"}) {
        std::map<std::string, int> rows;
        for (int i = 0; i < draws; ++i) {
            ++rows[row_text(choose_kick_pattern(genre, rng))];
        }
        const auto table = rows_of(genre);
        ASSERT_EQ(rows.size(), table.size()) << genre;
        const double share = static_cast<double>(draws) / static_cast<double>(table.size());
        for (const auto& [row, count] : rows) {
            EXPECT_NE(std::find(table.begin(), table.end(), row), table.end()) << row;
            EXPECT_NEAR(count, share, share * 0.15) << genre << " " << row;
        }
    }
    for (std::string_view genre : GENRES) {
        const TempoRange range = tempo_range_for(genre);
        std::set<int> seen;
        for (int i = 0; i < 4000; ++i) {
            const int bpm = default_tempo_for_genre(genre, rng);
            ASSERT_GE(bpm, range.low) << genre;
            ASSERT_LE(bpm, range.high) << genre;
            seen.insert(bpm);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(range.high - range.low + 1)) << genre;
    }
}

TEST(StyleDraws, EveryHiHatEntryOccurs) {
    Rng rng(5);
    for (std::string_view genre : {"metal", "pop", "rock", "funk"}) {
        const auto table = hihat_modes_for(genre);
        std::vector<int> counts(table.size());
        for (int i = 0; i < 600; ++i) {
            const HiHatMode hat = choose_hihat_mode(genre, rng);
            const auto at = std::find(table.begin(), table.end(), hat);
            ASSERT_NE(at, table.end());
            ++counts[static_cast<std::size_t>(at - table.begin())];
        }
        for (int count : counts) {
            EXPECT_GT(count, 600 / static_cast<int>(table.size()) / 2) << genre;
        }
    }
}

TEST(RandomDraws, RangesChancesAndTheProcessGenerator) {
    Rng rng(3);
    std::set<long long> seen;
    int passed = 0;
    for (int i = 0; i < 2000; ++i) {
        const long long v = uniform_int(-2, 2, rng);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
        const double r = uniform_real(rng);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        passed += chance(0.25, rng) ? 1 : 0;
    }
    EXPECT_EQ(seen.size(), 5U);
    EXPECT_NEAR(passed, 500, 80);
    EXPECT_FALSE(chance(0.0, rng));
    EXPECT_TRUE(chance(1.0, rng));

    // Seeded from the system's entropy, not left at the engine's fixed default seed.
    Rng default_seeded;
    Rng& process = process_rng();
    EXPECT_EQ(&process, &process_rng());
    Rng copy = process;
    EXPECT_NE(copy(), default_seeded());
}

} // namespace
} // namespace tarvelo::groovegen
