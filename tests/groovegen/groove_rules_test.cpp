/*
 * Generates batches of seeded grooves in memory and checks their strokes against the drum rules:
 * which notes may sound where, how loud, and how often the random choices come up. The grooves
 * helper draws a batch from one Rng, turns each file into strokes with a bar and step, and checks
 * and strips the opening crash, so a crash seen by a test comes from some other rule. Placement
 * and velocity are checked stroke by stroke. Chances are measured over the batch and compared
 * within a tolerance, so batch sizes and tolerances belong together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "groove_strokes.h"
#include "groovegen/groove_rules.h"
#include "groovegen/groove_writer.h"
#include "groovegen/styles.h"

namespace tarvelo::groovegen {
namespace {

using test::Stroke;

bool is_tom(int note) {
    return note == TOM1 || note == TOM2 || note == TOM3;
}
// CRASH is left out on purpose: these are the notes that can carry a phrase's steady cymbal
// pattern, and rule_rank gives a crash a place of its own.
bool is_cymbal(int note) {
    return note == HH_C || note == HH_O || note == RIDE;
}
// This is an exclusion list, so a genre not named here, such as funk or waltz, is expected to open
// with a crash. If the generator gains another genre without one, it has to be added here, or
// grooves would check and erase an ordinary first stroke.
bool has_opening_crash(std::string_view genre) {
    return genre != "jazz" && genre != "reggae" && !is_blast_family(genre);
}

// Many seeded grooves of one genre and mode, each as its strokes without the opening crash.
std::vector<std::vector<Stroke>> grooves(std::string_view genre, std::string_view mode, int count,
                                         long long bars, unsigned seed = 1) {
    // One generator runs through the whole batch, so each groove continues the sequence of draws.
    // Seeding inside the loop would repeat the same groove count times and leave the measured
    // rates resting on a single sample.
    Rng rng(seed);
    std::vector<std::vector<Stroke>> out;
    for (int i = 0; i < count; ++i) {
        const midi::MidiFile file = build_groove(genre, mode, 120, bars, rng);
        std::vector<Stroke> strokes = test::strokes_of(file.tracks.at(0));
        // The opening crash has to go before the strokes are compared by rule_rank: it comes ahead
        // of the first hi-hat or ride at tick 0, while a crash otherwise ranks last in its step.
        // Removing it also keeps it out of the crash counts.
        if (has_opening_crash(genre)) {
            EXPECT_EQ(strokes.at(0).note, CRASH);
            EXPECT_EQ(strokes.at(0).velocity, 115);
            EXPECT_EQ(strokes.at(0).tick, 0);
            strokes.erase(strokes.begin());
        }
        out.push_back(std::move(strokes));
    }
    return out;
}

// Place of each rule's strokes within one step.
int rule_rank(std::string_view genre, int note) {
    // Blast steps run kick or snare, then ride or crash, then tom; other genres run cymbal, snare,
    // kick, tom, crash. Notes that share a rank can't share a step, because the order test wants
    // strictly rising ranks. So a blast step with both kick and snare fails, as does a rock step
    // with a closed and an open hat.
    if (is_blast_family(genre)) {
        return note == RIDE || note == CRASH ? 1 : is_tom(note) ? 2 : 0;
    }
    if (is_cymbal(note)) {
        return 0;
    }
    return note == SNARE ? 1 : note == KICK ? 2 : is_tom(note) ? 3 : 4;
}

// Waltz has no snare rule of its own: the tests below expect it to have no snare at all, yet still
// an opening crash, kicks, a cymbal and fills.
const std::vector<std::string> ALL_GENRES = {"rock",        "pop",         "metal",  "punk",
                                             "funk",        "jazz",        "reggae", "blast",
                                             "blast_black", "blast_death", "waltz"};
const std::vector<std::string> ALL_MODES = {"full", "groove", "fills", "odd"};

TEST(GrooveRules, ChannelNotesOrderAndFillPlaces) {
    for (const std::string& genre : ALL_GENRES) {
        for (const std::string& mode : ALL_MODES) {
            Rng rng(7);
            // The raw track is checked first because strokes_of drops everything but note-ons; a
            // stray message type would be invisible in the batch below. A separate note-off
            // message would fail here too.
            const midi::MidiFile file = build_groove(genre, mode, 120, 9, rng);
            for (const midi::Message& m : file.tracks[0]) {
                ASSERT_TRUE(m.is_meta() || m.is_note_on()) << m.type();
                if (m.is_note_on()) {
                    ASSERT_EQ(m.channel(), DRUM_CH);
                }
            }
            // Nine bars give two full phrases of four plus bar 8, the first bar of a third phrase,
            // so both fill bars (3 and 7) and both phrase crash bars (4 and 8) occur.
            const auto all = grooves(genre, mode, 15, 9);
            for (const auto& strokes : all) {
                for (std::size_t i = 0; i < strokes.size(); ++i) {
                    const Stroke& s = strokes[i];
                    EXPECT_TRUE(
                        std::set<int>({KICK, SNARE, HH_C, HH_O, CRASH, RIDE, TOM1, TOM2, TOM3})
                            .count(s.note));
                    if (is_tom(s.note)) {
                        // Bars and steps count from zero, so this is the last quarter of every
                        // fourth bar: steps 12 to 15 of bars 3 and 7 here.
                        EXPECT_TRUE(s.bar % 4 == 3 && s.step >= 12) << genre << " " << mode;
                        EXPECT_NE(mode, "groove");
                    }
                    // Strokes keep their file order, so neighbours with equal ticks belong to one
                    // step. The comparison is strict, which rejects a doubled note as well as a
                    // wrong order.
                    if (i > 0 && strokes[i - 1].tick == s.tick) {
                        EXPECT_LT(rule_rank(genre, strokes[i - 1].note), rule_rank(genre, s.note))
                            << genre << " " << mode << " bar " << s.bar << " step " << s.step;
                    }
                }
            }
        }
    }
}

// Tom fills per step of a fill bar, by genre and mode.
TEST(GrooveRules, FillChances) {
    struct Case {
        std::string genre, mode;
        double p;
    };
    // p is the chance that a single step of a fill gets a tom, not the chance that the bar has a
    // fill. Mode "fills" raises it, for example from 0.4 to 0.8 for rock, and "groove" takes it to
    // zero.
    const std::vector<Case> cases = {
        {"rock", "full", 0.4},       {"rock", "fills", 0.8},   {"metal", "full", 0.6},
        {"funk", "full", 0.5},       {"jazz", "full", 0.25},   {"pop", "full", 0.3},
        {"punk", "odd", 0.4},        {"reggae", "fills", 0.8}, {"waltz", "full", 0.4},
        {"waltz", "fills", 0.8},     {"blast", "full", 0.35},  {"blast_death", "fills", 0.6},
        {"blast_black", "odd", 0.6}, {"rock", "groove", 0.0},  {"blast", "groove", 0.0},
    };
    for (const Case& c : cases) {
        int toms = 0;
        int steps = 0;
        for (const auto& strokes : grooves(c.genre, c.mode, 200, 8)) {
            // Each groove offers 8 chances, so 200 grooves make 1600. At p = 0.4 about 640 toms
            // are expected, and the tolerance of 0.04 allows 64 either way. The ratio works as a
            // rate per step because the order test admits at most one tom in a step.
            steps += 2 * 4; // bars 3 and 7, steps 12-15
            for (const Stroke& s : strokes) {
                if (is_tom(s.note)) {
                    const int low = is_blast_family(c.genre) ? 90 : 80;
                    const int high = is_blast_family(c.genre) ? 120 : 115;
                    EXPECT_GE(s.velocity, low);
                    EXPECT_LE(s.velocity, high);
                    ++toms;
                }
            }
        }
        EXPECT_NEAR(static_cast<double>(toms) / steps, c.p, 0.04) << c.genre << " " << c.mode;
    }
}

TEST(GrooveRules, CrashesByGenreAndMode) {
    struct Case {
        std::string genre, mode;
        double phrase_crash; // on step 0 of bars 4, 8, ...
    };
    // The phrase crash is separate from the opening crash: funk and waltz open with one but expect
    // none later, and so does rock in "fills" or "groove". Mode "odd" keeps the chance of 0.6 for
    // metal.
    const std::vector<Case> cases = {
        {"rock", "full", 0.6},  {"pop", "full", 0.6},   {"metal", "odd", 0.6},
        {"punk", "full", 0.6},  {"rock", "fills", 0.0}, {"rock", "groove", 0.0},
        {"funk", "full", 0.0},  {"jazz", "full", 0.0},  {"reggae", "full", 0.0},
        {"waltz", "full", 0.0},
    };
    for (const Case& c : cases) {
        int crashes = 0;
        int chances = 0;
        for (const auto& strokes : grooves(c.genre, c.mode, 300, 9)) {
            // 300 grooves give 600 chances, so a chance of 0.6 means about 360 crashes. With fewer
            // than nine bars, bar 8 would not exist and this count would be too high.
            chances += 2; // bars 4 and 8
            for (const Stroke& s : strokes) {
                if (s.note == CRASH) {
                    // Since grooves has removed the opening crash, a crash left in bar 0 is an
                    // error, hence the check on s.bar > 0.
                    ASSERT_TRUE(s.step == 0 && s.bar % 4 == 0 && s.bar > 0) << c.genre;
                    EXPECT_GE(s.velocity, 110);
                    EXPECT_LE(s.velocity, 125);
                    ++crashes;
                }
            }
        }
        EXPECT_NEAR(static_cast<double>(crashes) / chances, c.phrase_crash, 0.05)
            << c.genre << " " << c.mode;
    }
}

// "groove" keeps the beat and drops the ornaments, except where a genre's beat needs them.
TEST(GrooveRules, GrooveModeKeepsOnlyTheBeat) {
    for (const std::string genre : {"rock", "pop", "metal", "punk", "funk", "jazz", "reggae"}) {
        int reggae_chance_snares = 0;
        for (const auto& strokes : grooves(genre, "groove", 60, 8)) {
            for (const Stroke& s : strokes) {
                EXPECT_FALSE(is_tom(s.note) || s.note == HH_O || s.note == CRASH) << genre;
                if (s.note == SNARE) {
                    if (genre == "reggae") {
                        EXPECT_TRUE(s.step == 4 || s.step == 8 || s.step == 12);
                        // Only steps 4 and 12 are counted, as they are the ones left to chance;
                        // the snare on step 8 would distort the rate.
                        reggae_chance_snares += s.step != 8 ? 1 : 0;
                    } else {
                        EXPECT_TRUE(s.step == 4 || s.step == 12) << genre << " ghost on " << s.step;
                    }
                }
            }
        }
        if (genre == "reggae") {
            // 60 grooves of 8 bars with 2 steps each make 960 chances, so about 480 snares are
            // expected.
            EXPECT_NEAR(reggae_chance_snares / (60.0 * 8 * 2), 0.5, 0.05);
        }
    }
    // Blast grooves keep their crashes even in this mode, because there a crash is one of the two
    // cymbals that can fall on an even step rather than an ornament. Only the toms disappear.
    for (const std::string genre : {"blast", "blast_black", "blast_death"}) {
        int crashes = 0;
        for (const auto& strokes : grooves(genre, "groove", 20, 4)) {
            for (const Stroke& s : strokes) {
                EXPECT_FALSE(is_tom(s.note));
                crashes += s.note == CRASH ? 1 : 0;
            }
        }
        EXPECT_GT(crashes, 0) << genre;
    }
}

// Snares, cymbals and kicks of the standard genres, with their velocities.
TEST(GrooveRules, StandardStrokesFollowTheirGenre) {
    for (const std::string genre :
         {"rock", "pop", "metal", "punk", "funk", "jazz", "reggae", "waltz"}) {
        const bool soft = genre == "jazz" || genre == "reggae";
        int ghosts = 0;
        for (const auto& strokes : grooves(genre, "full", 80, 8)) {
            for (const Stroke& s : strokes) {
                // Steps 4 and 12 are beats two and four on a grid of four steps per beat.
                const bool backbeat = s.step == 4 || s.step == 12;
                if (s.note == SNARE) {
                    ASSERT_NE(genre, "waltz") << "no snare outside the named genres";
                    if (genre == "reggae") {
                        const auto [lo, hi] = s.step == 8 ? std::pair{80, 110} : std::pair{70, 100};
                        EXPECT_TRUE(backbeat || s.step == 8);
                        EXPECT_TRUE(s.velocity >= lo && s.velocity <= hi);
                    } else if (backbeat) {
                        const int lo = genre == "jazz" ? 70 : 95;
                        const int hi = genre == "jazz" ? 100 : 120;
                        EXPECT_TRUE(s.velocity >= lo && s.velocity <= hi) << genre << s.velocity;
                    } else {
                        // A ghost is any snare off the backbeat outside reggae. Its ceiling of 60,
                        // or 70 for funk, lies below the genre's backbeat floor, so a ghost that
                        // landed on step 4 or 12 would fail the range above.
                        ++ghosts;
                        EXPECT_GE(s.velocity, 35);
                        EXPECT_LE(s.velocity, genre == "funk" ? 70 : 60);
                        // Funk and jazz ghosts may fall on any step but the four beats: 4 and 12
                        // were handled as backbeats, which leaves 0 and 8 to rule out. The other
                        // genres keep to the odd steps around the middle of the bar.
                        if (genre == "funk" || genre == "jazz") {
                            EXPECT_TRUE(s.step != 0 && s.step != 8);
                        } else {
                            EXPECT_TRUE(s.step == 5 || s.step == 7 || s.step == 9 || s.step == 11);
                        }
                    }
                }
                if (s.note == KICK) {
                    EXPECT_GE(s.velocity, soft ? 50 : 90) << genre;
                    EXPECT_LE(s.velocity, soft ? 85 : 120) << genre;
                }
                if (s.note == HH_C) {
                    const bool wide = genre == "funk" || genre == "jazz" || genre == "reggae";
                    EXPECT_GE(s.velocity, wide ? 50 : 60) << genre;
                    EXPECT_LE(s.velocity, wide ? 100 : 95) << genre;
                }
                if (s.note == HH_O) {
                    // Open hats sit halfway between beats, on steps 2, 6, 10 and 14.
                    EXPECT_EQ(s.step % 4, 2);
                    EXPECT_TRUE(s.velocity >= 75 && s.velocity <= 105);
                }
                if (s.note == RIDE) {
                    // The jazz accent covers all four steps of the first and third beats, not just
                    // the step on the beat.
                    const bool accent =
                        genre == "jazz" && (s.step < 4 || (s.step >= 8 && s.step < 12));
                    EXPECT_GE(s.velocity, accent ? 85 : 70) << genre;
                    EXPECT_LE(s.velocity, accent ? 115 : 100) << genre;
                }
            }
        }
        // Reggae snares never reach the ghost branch and waltz has no snares, so their count stays
        // at zero.
        if (genre != "reggae" && genre != "waltz") {
            EXPECT_GT(ghosts, 0) << genre;
        }
    }
}

// One kick row and one cymbal per phrase; every row of the genre comes up.
TEST(GrooveRules, PhrasesKeepTheirKickRowAndCymbal) {
    for (const std::string genre : {"rock", "metal", "funk", "jazz", "reggae", "waltz"}) {
        const auto table = kick_patterns_for(genre);
        std::set<std::size_t> rows_seen;
        for (const auto& strokes : grooves(genre, "full", 40, 8)) {
            for (long long phrase = 0; phrase < 2; ++phrase) {
                std::map<long long, KickPattern> kicks;
                std::set<int> cymbal_kinds;
                bool odd_cymbal = false;
                bool open_hat = false;
                for (const Stroke& s : strokes) {
                    if (s.bar / 4 != phrase) {
                        continue;
                    }
                    // Every stroke touches the entry of its bar, kick or not, so a bar without a
                    // kick still shows up with an empty pattern. That is what lets the size check
                    // below ask for all four bars of the phrase.
                    kicks[s.bar][static_cast<std::size_t>(s.step)] |= s.note == KICK;
                    if (is_cymbal(s.note)) {
                        // Closed and open hats count as one kind, since an open hat is a variation
                        // within a hat pattern; the phrase chooses between hats and ride.
                        cymbal_kinds.insert(s.note == RIDE ? RIDE : HH_C);
                        // A cymbal on an odd step shows that the phrase runs in sixteenths, and
                        // such a phrase must not contain an open hat anywhere.
                        odd_cymbal = odd_cymbal || s.step % 2 == 1;
                        open_hat = open_hat || s.note == HH_O;
                    }
                }
                ASSERT_EQ(kicks.size(), 4U);
                // The first bar of the phrase names the row and the other three must equal it.
                // find returns the first match, so two equal rows in a table would make the
                // rows_seen check at the end fail.
                const auto row = std::find(table.begin(), table.end(), kicks.begin()->second);
                ASSERT_NE(row, table.end()) << genre;
                rows_seen.insert(static_cast<std::size_t>(row - table.begin()));
                for (const auto& [bar, pattern] : kicks) {
                    EXPECT_EQ(pattern, *row) << genre << " bar " << bar;
                }
                EXPECT_EQ(cymbal_kinds.size(), 1U) << genre;
                EXPECT_FALSE(odd_cymbal && open_hat) << "sixteenths never open";
            }
        }
        // 40 grooves with 2 phrases give 80 draws to hit every row. A much longer table, or a row
        // that is rarely drawn, would need a larger batch.
        EXPECT_EQ(rows_seen.size(), table.size()) << genre;
    }
}

TEST(GrooveRules, BlastFamilyBaseStrokesAndCymbals) {
    struct Case {
        std::string genre;
        double ride;
    };
    for (const Case& c :
         std::vector<Case>{{"blast", 0.4}, {"blast_black", 0.8}, {"blast_death", 0.4}}) {
        int rides = 0;
        int cymbals = 0;
        int death_ghosts = 0;
        for (const auto& strokes : grooves(c.genre, "full", 40, 4)) {
            // Grouping by tick keeps the file order within a step, so the first stroke is the base
            // and, on even steps, the second is the cymbal.
            std::map<long long, std::vector<Stroke>> by_tick;
            for (const Stroke& s : strokes) {
                by_tick[s.tick].push_back(s);
            }
            for (const auto& [tick, step] : by_tick) {
                const Stroke& base = step.front();
                const bool even = base.step % 2 == 0;
                if (c.genre == "blast_black") {
                    EXPECT_EQ(base.note, even ? SNARE : KICK);
                    EXPECT_TRUE(even ? base.velocity >= 100 && base.velocity <= 125
                                     : base.velocity >= 95 && base.velocity <= 115);
                } else if (c.genre == "blast") {
                    EXPECT_EQ(base.note, even ? KICK : SNARE);
                    EXPECT_TRUE(base.velocity >= 100 && base.velocity <= 125);
                } else if (base.step == 4 || base.step == 12) {
                    EXPECT_EQ(base.note, SNARE) << "the death blast accents its backbeat";
                    EXPECT_TRUE(base.velocity >= 110 && base.velocity <= 127);
                } else if (even) {
                    EXPECT_EQ(base.note, KICK);
                    EXPECT_TRUE(base.velocity >= 105 && base.velocity <= 125);
                } else if (base.note == SNARE) {
                    ++death_ghosts;
                    EXPECT_TRUE(base.velocity >= 40 && base.velocity <= 70);
                }
                if (even) {
                    // An even step always holds a base stroke and a cymbal. The assertion has to
                    // stop the test here, because step[1] would otherwise read past the end.
                    ASSERT_GE(step.size(), 2U);
                    const Stroke& cymbal = step[1];
                    ASSERT_TRUE(cymbal.note == RIDE || cymbal.note == CRASH);
                    rides += cymbal.note == RIDE ? 1 : 0;
                    ++cymbals;
                    EXPECT_TRUE(cymbal.note == RIDE
                                    ? cymbal.velocity >= 100 && cymbal.velocity <= 120
                                    : cymbal.velocity >= 105 && cymbal.velocity <= 125);
                } else {
                    for (const Stroke& s : step) {
                        EXPECT_FALSE(s.note == RIDE || s.note == CRASH);
                    }
                }
            }
        }
        // Each bar has 8 even steps, so 40 grooves of 4 bars give 1280 cymbals; a ride chance of
        // 0.4 means about 512 rides and the rest crashes.
        EXPECT_NEAR(static_cast<double>(rides) / cymbals, c.ride, 0.05) << c.genre;
        if (c.genre == "blast_death") {
            // The 8 odd steps of each bar make 1280 chances, so about 256 ghosts are expected.
            EXPECT_NEAR(death_ghosts / (40.0 * 4 * 8), 0.2, 0.04);
        }
    }
}

// A phrase needs its fourth bar for a fill and a fifth for a phrase crash.
TEST(GrooveRules, ShortGroovesAndTheFifthBar) {
    for (long long bars : {1, 2, 3}) {
        // Metal has the highest fill chance in mode "full" among the cases above, so a fill that
        // ignored the missing fourth bar would soon show up in 100 grooves.
        for (const auto& strokes : grooves("metal", "full", 100, bars)) {
            for (const Stroke& s : strokes) {
                EXPECT_FALSE(is_tom(s.note) || s.note == CRASH) << bars;
            }
        }
    }
    bool bar4_crash = false;
    // Five bars are indexed 0 to 4, the shortest groove with both a fill bar (3) and a phrase
    // crash bar (4). At a chance of 0.6, 50 grooves without a single crash in bar 4 are
    // practically impossible.
    for (const auto& strokes : grooves("rock", "full", 50, 5)) {
        for (const Stroke& s : strokes) {
            EXPECT_TRUE(!is_tom(s.note) || s.bar == 3);
            bar4_crash = bar4_crash || (s.note == CRASH && s.bar == 4 && s.step == 0);
        }
    }
    EXPECT_TRUE(bar4_crash);
}

} // namespace
} // namespace tarvelo::groovegen
