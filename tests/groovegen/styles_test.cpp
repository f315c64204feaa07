#include <gtest/gtest.h>

#include <algorithm>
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

// The genres that name tables of their own; every other text (the blast family included, which
// never asks for kicks or hi-hats) is served by rock's.
const std::vector<std::string_view> STANDARD = {"rock", "pop",  "metal", "punk",
                                                "funk", "jazz", "reggae"};

TEST(StyleTables, KickRowsFollowTheirRules) {
    for (const std::string_view genre : STANDARD) {
        SCOPED_TRACE(genre);
        const auto rows = rows_of(genre);
        EXPECT_EQ(rows.size(), genre == "rock" ? 4U : 3U);
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size())
            << "a row twice";
        for (const KickPattern& row : kick_patterns_for(genre)) {
            EXPECT_NE(std::count(row.begin(), row.end(), true), 0) << row_text(row);
            if (genre == "rock") {
                EXPECT_TRUE(row[0]) << "a rock bar starts with a kick: " << row_text(row);
            }
        }
        // Each genre keeps its own time: no two genres share a table.
        for (const std::string_view other : STANDARD) {
            if (other != genre) {
                EXPECT_NE(rows_of(other), rows) << other;
            }
        }
    }
    // Lower-cased, never trimmed; everything unnamed gets the rock rows.
    EXPECT_EQ(rows_of("METAL"), rows_of("metal"));
    EXPECT_EQ(rows_of("Metal"), rows_of("metal"));
    for (const char* other : {" metal", "", "blast_black", "waltz"}) {
        EXPECT_EQ(rows_of(other), rows_of("rock")) << '"' << other << '"';
    }
}

TEST(StyleTables, HiHatEntriesFollowTheirRules) {
    for (const std::string_view genre : STANDARD) {
        SCOPED_TRACE(genre);
        const auto hats = hihat_modes_for(genre);
        EXPECT_GE(hats.size(), 2U);
        for (const HiHatMode& hat : hats) {
            EXPECT_TRUE(hat.hat_mode == "hihat" || hat.hat_mode == "ride") << hat.hat_mode;
            EXPECT_TRUE(hat.hat_step == 1 || hat.hat_step == 2) << hat.hat_step;
            EXPECT_GT(hat.open_prob, 0.0);
            EXPECT_LT(hat.open_prob, 0.5);
            // Sixteenths are played on the closed hi-hat, and only where the style drives.
            if (hat.hat_step == 1) {
                EXPECT_EQ(hat.hat_mode, "hihat");
                EXPECT_TRUE(genre == "metal" || genre == "funk" || genre == "rock");
            }
            // Jazz keeps time on the ride; punk and reggae on the hi-hat, in eighths.
            if (genre == "jazz") {
                EXPECT_EQ(hat.hat_mode, "ride");
            }
            if (genre == "punk" || genre == "reggae") {
                EXPECT_EQ(hat, (HiHatMode{"hihat", 2, hat.open_prob}));
            }
        }
    }
    const auto same = [](std::string_view a, std::string_view b) {
        const auto x = hihat_modes_for(a);
        const auto y = hihat_modes_for(b);
        return std::vector<HiHatMode>(x.begin(), x.end()) ==
               std::vector<HiHatMode>(y.begin(), y.end());
    };
    EXPECT_TRUE(same("FUNK", "funk"));
    for (const char* other : {" funk", "", "blast_death"}) {
        EXPECT_TRUE(same(other, "rock")) << '"' << other << '"';
    }
}

TEST(StyleTables, TempoRangesFollowTheirRules) {
    for (const std::string_view genre : GENRES) {
        SCOPED_TRACE(genre);
        const TempoRange range = tempo_range_for(genre);
        EXPECT_LT(range.low, range.high);
        EXPECT_GE(range.low, 60);
        EXPECT_LE(range.high, 260);
    }
    // The blast family shares the fastest range; reggae is the slowest style.
    for (const std::string_view genre : GENRES) {
        if (genre.starts_with("blast")) {
            EXPECT_EQ(tempo_range_for(genre), tempo_range_for("blast")) << genre;
        } else {
            EXPECT_LT(tempo_range_for(genre).high, tempo_range_for("blast").high) << genre;
            EXPECT_GE(tempo_range_for(genre).low, tempo_range_for("reggae").low) << genre;
        }
    }
    EXPECT_EQ(tempo_range_for("Jazz"), tempo_range_for("jazz"));
    for (const char* other : {" jazz", "", "waltz"}) {
        EXPECT_EQ(tempo_range_for(other), tempo_range_for("rock")) << '"' << other << '"';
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
