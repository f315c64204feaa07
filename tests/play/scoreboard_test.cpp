// Judging of single strokes: drop rules, the nearest open note, grades and points.
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"
#include "trainer/chart/chart_folder.h"
#include "trainer/chart/lane_pairs.h"
#include "trainer/play/scoreboard.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

// The tom a four-lane note of this cymbal is met by; any other note itself.
int paired_tom(int note) {
    const LanePair* pair = shown_pair_of(note);
    return pair != nullptr ? pair->tom : note;
}

TEST(Judge, ScoringExamplesAddTheComboBonus) {
    Judged j({{1.0, SNARE}, {2.0, SNARE}, {3.0, SNARE}});

    j.hit(SNARE, 1.0);
    EXPECT_EQ(j.board.counters.score, 301);
    EXPECT_EQ(j.status, "Perfect Snare dt=+0 ms");
    j.hit(SNARE, 2.0);
    EXPECT_EQ(j.board.counters.score, 301 + 303);
    j.hit(SNARE, 3.05); // an error of about 50 ms
    EXPECT_EQ(j.board.counters.score, 808);
    EXPECT_EQ(j.status, "Great Snare dt=+50 ms");
    EXPECT_EQ(j.board.counters.combo, 3);
    EXPECT_EQ(j.board.counters.max_combo, 3);
    EXPECT_EQ(j.board.counters.hits, 3);
    EXPECT_EQ(j.board.counters.misses, 0);

    const NoteEvent& third = j.chart.events[2];
    EXPECT_TRUE(third.judged);
    EXPECT_EQ(third.result, "Great");
    EXPECT_NEAR(third.user_dt, std::abs(3.05 - 3.0), StrokeError::STEP);
}

TEST(Judge, AGoodThatRaisesTheComboToTenGives115) {
    Judged j({{0.0, KICK}});
    j.board.counters.combo = 9;
    j.board.counters.max_combo = 12;
    j.hit(KICK, 0.08);
    EXPECT_EQ(j.board.counters.score, 115);
    EXPECT_EQ(j.board.counters.combo, 10);
    EXPECT_EQ(j.board.counters.max_combo, 12);
    EXPECT_EQ(j.status, "Good Kick dt=+80 ms");
}

// A note at chart time 0.0 and a stroke at play position e: the error is exactly |e|.
TEST(Judge, GradeBoundsAreInclusive) {
    struct Case {
        double error;
        const char* grade; // nullptr: Extra hit
        const char* status;
    };
    const Case cases[] = {
        {0.03, "Perfect", "Perfect Snare dt=+30 ms"},
        {-0.03, "Perfect", "Perfect Snare dt=+30 ms"},
        {std::nextafter(0.03, 1.0), "Great", "Great Snare dt=+30 ms"},
        {0.06, "Great", "Great Snare dt=+60 ms"},
        {0.10, "Good", "Good Snare dt=+100 ms"},
        {-0.15, "Miss", "Miss Snare dt=+150 ms"},
        {0.15, "Miss", "Miss Snare dt=+150 ms"},
        {std::nextafter(0.15, 1.0), nullptr, "Extra hit Snare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Judged j({{0.0, SNARE}});
        j.hit(SNARE, c.error);
        const NoteEvent& note = j.chart.events[0];
        EXPECT_EQ(j.status, c.status);
        if (c.grade == nullptr) {
            EXPECT_FALSE(note.judged);
            continue;
        }
        EXPECT_TRUE(note.judged);
        EXPECT_EQ(note.result, c.grade);
        const bool miss = std::string(c.grade) == "Miss";
        EXPECT_EQ(j.board.counters.misses, miss ? 1 : 0);
        EXPECT_EQ(j.board.counters.hits, miss ? 0 : 1);
    }
}

TEST(Judge, ExtraHitBreaksTheComboOnly) {
    Judged j({{1.0, SNARE}});
    j.board.counters.score = 500;
    j.board.counters.combo = 4;
    j.board.counters.max_combo = 7;
    j.board.counters.misses = 2;
    j.hit(40, 5.0); // rim shot, folded onto the snare lane
    EXPECT_EQ(j.status, "Extra hit Snare");
    EXPECT_EQ(j.board.counters.combo, 0);
    EXPECT_EQ(j.board.counters.score, 500);
    EXPECT_EQ(j.board.counters.max_combo, 7);
    EXPECT_EQ(j.board.counters.misses, 2);
    EXPECT_FALSE(j.chart.events[0].judged);
}

TEST(Judge, FoldedNoteIsJudgedOnItsLaneWithTheLanesLabel) {
    Judged j({{1.0, SNARE}});
    j.hit(40, 1.0);
    EXPECT_EQ(j.status, "Perfect Snare dt=+0 ms");
    EXPECT_TRUE(j.chart.events[0].judged);
}

TEST(Judge, StrokeMidwayJudgesTheEarlierNoteThenTheLater) {
    Judged j({{1.0, SNARE}, {1.25, SNARE}});
    j.hit(SNARE, 1.125);
    EXPECT_EQ(j.chart.events[0].result, "Miss");
    EXPECT_FALSE(j.chart.events[1].judged);
    j.hit(SNARE, 1.125);
    EXPECT_EQ(j.chart.events[1].result, "Miss");
}

TEST(Judge, TwoNotesAtOneTimeAreJudgedInChartOrder) {
    // 35 folds onto the kick; two tracks count while no drum track is set.
    Judged j({{2.0, 35, 0}, {2.0, KICK, 1}, {2.0, KICK, 1}});
    for (int stroke = 0; stroke < 3; ++stroke) {
        j.hit(KICK, 2.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(j.chart.events[static_cast<std::size_t>(i)].judged, i <= stroke)
                << "stroke " << stroke << " note " << i;
        }
    }
    EXPECT_EQ(j.board.counters.combo, 3);
}

TEST(Judge, DrumTrackFilterDecidesWhichNotesCount) {
    Judged j({{1.0, SNARE, 1}, {1.0, KICK, 0}});
    j.drum_tracks = {0};
    j.hit(SNARE, 1.0);
    EXPECT_EQ(j.status, "Extra hit Snare");
    EXPECT_FALSE(j.chart.events[0].judged);

    j.drum_tracks = {0, 1}; // the Tracks dialog adds the snare's track
    j.hit(SNARE, 1.0);
    EXPECT_EQ(j.status, "Perfect Snare dt=+0 ms");
    EXPECT_TRUE(j.chart.events[0].judged);
}

TEST(Judge, DroppedStrokesChangeNothing) {
    struct Case {
        const char* what;
        int note;
        std::set<int> muted;
    };
    const Case cases[] = {
        {"no lane", 57, {}},
        {"no lane either", 59, {}},
        {"muted lane", SNARE, {SNARE}},
        {"muted after folding", 40, {SNARE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Judged j({{1.0, SNARE}});
        j.muted_notes = c.muted;
        j.status = "untouched";
        j.board.counters.combo = 3;
        j.hit(c.note, 1.0);
        EXPECT_EQ(j.status, "untouched");
        EXPECT_EQ(j.board.counters.combo, 3);
        EXPECT_EQ(j.board.counters.score + j.board.counters.hits + j.board.counters.misses, 0);
        EXPECT_FALSE(j.chart.events[0].judged);
    }
}

// The nearest open note as the plain walk over every event finds it.
std::optional<std::size_t> walk_nearest(const std::vector<NoteEvent>& events, int lane, double cur,
                                        const std::set<int>& drum_tracks) {
    std::optional<std::size_t> best;
    double d = 999.0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& ev = events[i];
        if ((!drum_tracks.empty() && drum_tracks.count(ev.track) == 0) || ev.judged ||
            ev.lane != lane) {
            continue;
        }
        const double dd = std::abs(cur - ev.t);
        if (dd < d) {
            best = i;
            d = dd;
        }
    }
    if (best && d > JMISS) {
        return std::nullopt;
    }
    return best;
}

std::set<int> random_tracks(std::mt19937& rng) {
    std::set<int> tracks;
    for (int t = 0; t < 3; ++t) {
        if (rng() % 2 == 0) {
            tracks.insert(t);
        }
    }
    return tracks;
}

TEST(Judge, IndexChoosesTheSameNoteAsTheWalkOnRandomCharts) {
    std::mt19937 rng(20240611);
    Judged j({});
    for (int round = 0; round < 300; ++round) {
        // Few lanes and a coarse time grid: many notes share a time; tiny times make distinct
        // notes round to the same error.
        std::vector<NoteSpec> notes;
        const int n = 1 + static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i) {
            const double t = rng() % 10 == 0 ? 1e-20 * static_cast<double>(rng() % 3)
                                             : 0.025 * static_cast<double>(rng() % 40);
            notes.push_back({t, LANE_ORDER[rng() % 3], static_cast<int>(rng() % 3)});
        }
        std::stable_sort(notes.begin(), notes.end(),
                         [](const NoteSpec& a, const NoteSpec& b) { return a.t < b.t; });
        j.chart = chart_of(notes);
        for (NoteEvent& ev : j.chart.events) {
            ev.judged = rng() % 3 == 0;
        }
        j.drum_tracks = random_tracks(rng);

        for (int stroke = 0; stroke < 40; ++stroke) {
            if (rng() % 10 == 0) {
                j.drum_tracks = random_tracks(rng);
            }
            const int lane = static_cast<int>(rng() % 3);
            const double cur = rng() % 4 == 0 ? 0.0125 * (static_cast<double>(rng() % 90) - 8.0)
                                              : std::uniform_real_distribution(-0.2, 1.2)(rng);
            std::vector<NoteEvent>& events = j.chart.events;
            const auto expected = walk_nearest(events, lane, cur, j.drum_tracks);
            std::vector<bool> before;
            for (const NoteEvent& ev : events) {
                before.push_back(ev.judged);
            }
            j.hit(LANE_ORDER[static_cast<std::size_t>(lane)], cur);
            std::optional<std::size_t> chosen;
            for (std::size_t i = 0; i < events.size(); ++i) {
                if (events[i].judged != before[i]) {
                    ASSERT_FALSE(chosen) << "two notes judged by one stroke";
                    chosen = i;
                }
            }
            ASSERT_EQ(chosen, expected) << "round " << round << " stroke " << stroke;
        }
    }
}

// Long lanes: runs of judged notes thousands long, open notes far apart, and notes judged behind
// the index's back after it was built; the choice stays the walk's.
TEST(Judge, IndexCrossesLongRunsOfJudgedNotesAsTheWalkDoes) {
    std::mt19937 rng(20270101);
    constexpr int N = 9000; // over two levels of the index's summaries
    std::vector<NoteSpec> notes;
    for (int i = 0; i < N; ++i) {
        notes.push_back({1e-5 * i, LANE_ORDER[0], 0});
    }
    for (const int open_notes : {0, 1, 3, 40}) {
        SCOPED_TRACE(open_notes);
        Judged j(notes);
        for (NoteEvent& ev : j.chart.events) {
            ev.judged = true;
        }
        for (int k = 0; k < open_notes; ++k) {
            j.chart.events[rng() % N].judged = false;
        }
        for (int stroke = 0; stroke < 60; ++stroke) {
            if (stroke == 20) {
                for (int k = 0; k < open_notes / 2; ++k) {
                    j.chart.events[rng() % N].judged = true; // behind the index's back
                }
            }
            const double cur = std::uniform_real_distribution(-0.05, 0.14)(rng);
            const auto expected = walk_nearest(j.chart.events, 0, cur, j.drum_tracks);
            const Judgement judged = j.hit(LANE_ORDER[0], cur);
            ASSERT_EQ(judged.kind == Judgement::Kind::graded ? std::optional(judged.event)
                                                             : std::nullopt,
                      expected)
                << "stroke " << stroke << " at " << cur;
        }
    }
}

TEST(Judge, NewChartOfTheSameSizeIsIndexedAfresh) {
    Judged j({{1.0, SNARE}, {2.0, KICK}});
    j.hit(SNARE, 1.0);
    j.chart = chart_of({{5.0, KICK}, {6.0, SNARE}});
    j.hit(SNARE, 6.0);
    EXPECT_EQ(j.chart.events[1].result, "Perfect");
}

// A four-lane chart's coloured notes stand on the cymbal lanes; a stroke on the cymbal or on the
// tom of the colour meets them, and the note is judged on its own lane either way.
TEST(JudgePairedLanes, EachColourIsMetOnItsCymbalOrItsTom) {
    struct Case {
        int chart_note;
        int stroke;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{42, 42, "HH Closed"},
                                           {42, 46, "HH Open"},
                                           {42, 22, "HH Closed"}, // the hi-hat's edge
                                           {42, 48, "Tom 1"},
                                           {42, 50, "Tom 1"}, // folds onto Tom 1
                                           {51, 51, "Ride Bow"},
                                           {51, 53, "Ride Bell"},
                                           {51, 45, "Tom 2"},
                                           {49, 49, "Crash 1"},
                                           {49, 41, "Floor Tom"}}) {
        SCOPED_TRACE(std::to_string(c.chart_note) + " struck as " + std::to_string(c.stroke));
        Judged j({{1.0, c.chart_note}, {1.25, c.chart_note}, {1.5, c.chart_note}});
        j.chart.paired_lanes = true;
        for (double t : {1.0, 1.25, 1.5}) {
            const Judgement judged = j.hit(c.stroke, t);
            EXPECT_EQ(judged.kind, Judgement::Kind::graded);
            EXPECT_EQ(judged.lane, lane_of(c.chart_note));
            EXPECT_EQ(judged.stroke_lane, lane_of(fold_note(c.stroke)));
        }
        EXPECT_EQ(j.board.counters.hits, 3);
        EXPECT_EQ(j.status, std::string("Perfect ") + c.label + " dt=+0 ms");
    }
}

TEST(JudgePairedLanes, ANoteIsJudgedOnceWhicheverPadMeetsIt) {
    Judged j({{1.0, 42}});
    j.chart.paired_lanes = true;
    j.hit(48, 1.0);
    const Judgement second = j.hit(42, 1.0);
    EXPECT_EQ(second.kind, Judgement::Kind::extra);
    EXPECT_EQ(second.lane, lane_of(42)); // counted where the note stands
    EXPECT_EQ(j.status, "Extra hit HH Closed");
    EXPECT_EQ(j.board.counters.hits, 1);
}

TEST(JudgePairedLanes, TheNearerOfTheOwnLaneAndThePairsLaneWins) {
    Judged j({{1.0, 48}, {1.05, 42}});
    j.chart.paired_lanes = true;
    EXPECT_EQ(j.hit(48, 1.04).event, 1u);
    EXPECT_EQ(j.hit(48, 1.04).event, 0u);
}

TEST(JudgePairedLanes, AProChartKeepsItsExactLanes) {
    Judged j({{1.0, 42}, {2.0, 48}});
    EXPECT_EQ(j.hit(48, 1.0).kind, Judgement::Kind::extra);
    EXPECT_EQ(j.hit(42, 2.0).kind, Judgement::Kind::extra);
    EXPECT_EQ(j.hit(42, 1.0).kind, Judgement::Kind::graded);
    EXPECT_EQ(j.hit(48, 2.0).kind, Judgement::Kind::graded);
}

TEST(JudgePairedLanes, AMutedCymbalLaneTakesItsTomsStrokesToo) {
    Judged j({{1.0, 42}});
    j.chart.paired_lanes = true;
    j.muted_notes = {42};
    EXPECT_EQ(j.hit(48, 1.0).kind, Judgement::Kind::dropped);
    EXPECT_EQ(j.status, "");
    EXPECT_FALSE(j.chart.events[0].judged);
}

// A four-lane song written by others, every note struck on time: its yellow and blue notes are
// all hits on the hi-hat and the ride as on the two toms, and each note is judged once.
TEST(JudgePairedLanes, ARealFourLaneSongIsAllHitsOnTheCymbalsOrOnTheToms) {
    const std::filesystem::path song =
        std::filesystem::path(TARVELO_FIXTURES_DIR) / "real-songs" / "Surfing Dominos";
    for (bool on_toms : {false, true}) {
        SCOPED_TRACE(on_toms ? "on the toms" : "on the cymbals");
        MidiChart chart = load_chart_folder(song, Difficulty::expert).chart;
        ASSERT_TRUE(chart.paired_lanes);
        Scoreboard board;
        const std::set<int> none;
        for (std::size_t i = 0; i < chart.events.size(); ++i) {
            const NoteEvent ev = chart.events[i];
            const int stroke = on_toms ? paired_tom(ev.note) : ev.note;
            board.judge(chart, JudgeScope{none, none}, stroke, ev.t);
        }
        EXPECT_EQ(board.counters.hits, 195);
        EXPECT_EQ(board.counters.max_combo, 195);
    }
}

} // namespace
} // namespace tarvelo::testing
