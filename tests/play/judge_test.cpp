// Judging of single strokes: drop rules, the nearest open note, grades and points.
#include <cmath>
#include <optional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

TEST(Judge, ScoringExamplesAddTheComboBonus) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE}, {2.0, SNARE}, {3.0, SNARE}});

    app._on_hit(SNARE, 1.0);
    EXPECT_EQ(app.score, 301);
    EXPECT_EQ(app.status_var.get(), "Perfect Snare dt=+0 ms");
    app._on_hit(SNARE, 2.0);
    EXPECT_EQ(app.score, 301 + 303);
    app._on_hit(SNARE, 3.05); // an error of about 50 ms
    EXPECT_EQ(app.score, 808);
    EXPECT_EQ(app.status_var.get(), "Great Snare dt=+50 ms");
    EXPECT_EQ(app.combo, 3);
    EXPECT_EQ(app.max_combo, 3);
    EXPECT_EQ(app.hits, 3);
    EXPECT_EQ(app.misses, 0);

    const NoteEvent& third = app.chart->events[2];
    EXPECT_TRUE(third.judged);
    EXPECT_EQ(third.result, "Great");
    EXPECT_DOUBLE_EQ(third.user_dt, std::abs(3.05 - 3.0));
}

TEST(Judge, AGoodThatRaisesTheComboToTenGives115) {
    PlayingHarness h;
    App& app = h.start_playing({{0.0, KICK}});
    app.combo = 9;
    app.max_combo = 12;
    app._on_hit(KICK, 0.08);
    EXPECT_EQ(app.score, 115);
    EXPECT_EQ(app.combo, 10);
    EXPECT_EQ(app.max_combo, 12);
    EXPECT_EQ(app.status_var.get(), "Good Kick dt=+80 ms");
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
        PlayingHarness h;
        App& app = h.start_playing({{0.0, SNARE}});
        app._on_hit(SNARE, c.error);
        const NoteEvent& note = app.chart->events[0];
        EXPECT_EQ(app.status_var.get(), c.status);
        if (c.grade == nullptr) {
            EXPECT_FALSE(note.judged);
            continue;
        }
        EXPECT_TRUE(note.judged);
        EXPECT_EQ(note.result, c.grade);
        const bool miss = std::string(c.grade) == "Miss";
        EXPECT_EQ(app.misses, miss ? 1 : 0);
        EXPECT_EQ(app.hits, miss ? 0 : 1);
    }
}

TEST(Judge, ExtraHitBreaksTheComboOnly) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE}});
    app.score = 500;
    app.combo = 4;
    app.max_combo = 7;
    app.misses = 2;
    app._on_hit(40, 5.0); // rim shot, folded onto the snare lane
    EXPECT_EQ(app.status_var.get(), "Extra hit Snare");
    EXPECT_EQ(app.combo, 0);
    EXPECT_EQ(app.score, 500);
    EXPECT_EQ(app.max_combo, 7);
    EXPECT_EQ(app.misses, 2);
    EXPECT_FALSE(app.chart->events[0].judged);
}

TEST(Judge, FoldedNoteIsJudgedOnItsLaneWithTheLanesLabel) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE}});
    app._on_hit(40, 1.0);
    EXPECT_EQ(app.status_var.get(), "Perfect Snare dt=+0 ms");
    EXPECT_TRUE(app.chart->events[0].judged);
}

TEST(Judge, StrokeMidwayJudgesTheEarlierNoteThenTheLater) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE}, {1.25, SNARE}});
    app._on_hit(SNARE, 1.125);
    EXPECT_EQ(app.chart->events[0].result, "Miss");
    EXPECT_FALSE(app.chart->events[1].judged);
    app._on_hit(SNARE, 1.125);
    EXPECT_EQ(app.chart->events[1].result, "Miss");
}

TEST(Judge, TwoNotesAtOneTimeAreJudgedInChartOrder) {
    PlayingHarness h;
    // 35 folds onto the kick; two tracks count while no drum track is set.
    App& app = h.start_playing({{2.0, 35, 0}, {2.0, KICK, 1}, {2.0, KICK, 1}});
    for (int stroke = 0; stroke < 3; ++stroke) {
        app._on_hit(KICK, 2.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(app.chart->events[static_cast<std::size_t>(i)].judged, i <= stroke)
                << "stroke " << stroke << " note " << i;
        }
    }
    EXPECT_EQ(app.combo, 3);
}

TEST(Judge, PreRollStrokesMeetNegativePlayPositions) {
    Harness h;
    App& app = h.start();
    app.chart = chart_of({{0.0, KICK}, {0.5, KICK}});
    app.preroll_var.set(2.0);
    app._start();              // start_ts = 1002.0
    app._on_hit(KICK, 1000.5); // position -1.5: too early for anything
    EXPECT_EQ(app.status_var.get(), "Extra hit Kick");
    app._on_hit(KICK, 1001.95); // position about -0.05
    EXPECT_EQ(app.chart->events[0].result, "Great");
    EXPECT_FALSE(app.chart->events[1].judged);
}

TEST(Judge, DrumTrackFilterDecidesWhichNotesCount) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE, 1}, {1.0, KICK, 0}});
    app.drum_tracks = {0};
    app._on_hit(SNARE, 1.0);
    EXPECT_EQ(app.status_var.get(), "Extra hit Snare");
    EXPECT_FALSE(app.chart->events[0].judged);

    app.drum_tracks = {0, 1}; // the Tracks dialog adds the snare's track
    app._on_hit(SNARE, 1.0);
    EXPECT_EQ(app.status_var.get(), "Perfect Snare dt=+0 ms");
    EXPECT_TRUE(app.chart->events[0].judged);
}

TEST(Judge, DroppedStrokesChangeNothing) {
    struct Case {
        const char* what;
        int note;
        bool stopped;
        bool no_chart;
        std::set<int> muted;
    };
    const Case cases[] = {
        {"no lane", 57, false, false, {}},
        {"no lane either", 59, false, false, {}},
        {"muted lane", SNARE, false, false, {SNARE}},
        {"muted after folding", 40, false, false, {SNARE}},
        {"stopped", SNARE, true, false, {}},
        {"no chart", SNARE, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayingHarness h;
        App& app = h.start_playing({{1.0, SNARE}});
        app.muted_notes = c.muted;
        if (c.stopped) {
            app.start_ts.reset();
        }
        if (c.no_chart) {
            app.chart.reset();
        }
        app.status_var.set("untouched");
        app.combo = 3;
        app._on_hit(c.note, 1.0);
        EXPECT_EQ(app.status_var.get(), "untouched");
        EXPECT_EQ(app.combo, 3);
        EXPECT_EQ(app.score + app.hits + app.misses, 0);
        if (app.chart) {
            EXPECT_FALSE(app.chart->events[0].judged);
        }
    }
}

TEST(Judge, PositionUsesSpeedAndOffsetButNotTheDisplayDelay) {
    PlayingHarness h;
    App& app = h.start_playing({{3.0, SNARE}});
    app.start_ts = 10.0;
    app.speed = 2.0;
    app.offset = 1.0;
    app.audio_latency = 0.5;
    app._on_hit(SNARE, 11.0); // (11 - 10) x 2 + 1 = 3.0
    EXPECT_EQ(app.chart->events[0].result, "Perfect");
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
    PlayingHarness h;
    App& app = h.start_playing({});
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
        app.chart = chart_of(notes);
        for (NoteEvent& ev : app.chart->events) {
            ev.judged = rng() % 3 == 0;
        }
        app.drum_tracks = random_tracks(rng);

        for (int stroke = 0; stroke < 40; ++stroke) {
            if (rng() % 10 == 0) {
                app.drum_tracks = random_tracks(rng);
            }
            const int lane = static_cast<int>(rng() % 3);
            const double cur = rng() % 4 == 0 ? 0.0125 * (static_cast<double>(rng() % 90) - 8.0)
                                              : std::uniform_real_distribution(-0.2, 1.2)(rng);
            std::vector<NoteEvent>& events = app.chart->events;
            const auto expected = walk_nearest(events, lane, cur, app.drum_tracks);
            std::vector<bool> before;
            for (const NoteEvent& ev : events) {
                before.push_back(ev.judged);
            }
            app._on_hit(LANE_ORDER[static_cast<std::size_t>(lane)], cur);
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

TEST(Judge, NewChartOfTheSameSizeIsIndexedAfresh) {
    PlayingHarness h;
    App& app = h.start_playing({{1.0, SNARE}, {2.0, KICK}});
    app._on_hit(SNARE, 1.0);
    app.chart = chart_of({{5.0, KICK}, {6.0, SNARE}});
    app._on_hit(SNARE, 6.0);
    EXPECT_EQ(app.chart->events[1].result, "Perfect");
}

} // namespace
} // namespace tarvelo::testing
