// Practice through the App: the stroke latency correction moves the strokes alone, is kept in
// the practice store (never in the settings file), and every play-through's result is recorded
// once.
#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

// Sixteen snares and eight kicks on a 0.5 s grid, the song loaded as "groove.mid".
struct Practice : Harness {
    App& start_with_chart() {
        put_settings(R"({"preroll_sec": 0.0})");
        App& a = start();
        std::vector<NoteSpec> notes;
        for (int i = 0; i < 16; ++i) {
            notes.push_back({1.0 + 0.5 * i, i % 2 == 0 ? KICK : SNARE});
            if (i % 2 == 0) {
                notes.push_back({1.0 + 0.5 * i + 0.25, SNARE});
            }
        }
        std::stable_sort(notes.begin(), notes.end(),
                         [](const NoteSpec& x, const NoteSpec& y) { return x.t < y.t; });
        load_notes(notes, "groove.mid");
        return a;
    }
    // Plays every note: the snares `snare_late` seconds late, the kicks on time.
    void play_all(App& a, double snare_late) {
        for (const NoteEvent& ev : a.song().chart->events) {
            const double late = ev.note == SNARE ? snare_late : 0.0;
            strike(ev.note, *a.timing().start_ts + ev.t + late);
        }
        tick();
    }
};

TEST(PracticeApp, ACorrectionMovesTheStrokesAloneAndIsKeptOutOfTheSettingsFile) {
    Practice h;
    App& app = h.start_with_chart();
    app.start();
    h.play_all(app, 0.040);
    const TimingFigures& f = app.figures();
    EXPECT_NEAR(f.lane(1).mean_ms(), 40.0, 0.01);
    EXPECT_NEAR(f.lane(0).mean_ms(), 0.0, 0.01);
    const CorrectionSuggestion suggestion = app.suggest_correction();
    EXPECT_EQ(suggestion.ms, 40);
    EXPECT_EQ(suggestion.text(), "your strokes arrive 40 ms late");

    app.set_stroke_correction(*suggestion.ms);
    EXPECT_EQ(h.store.preferences.at("correction_ms"), "40");
    app.stop();
    app.load_song(); // the song loaded again: every note open
    h.clock.t += 1.0;
    const double position_before = app.play_position(h.clock.t);
    app.start();
    h.play_all(app, 0.040);
    const TimingFigures& g = app.figures();
    EXPECT_NEAR(g.lane(1).mean_ms(), 0.0, 0.01) << "the snare centred";
    EXPECT_NEAR(g.lane(0).mean_ms(), -40.0, 0.01) << "the kick 40 ms early";
    // Song, picture and offset keep their timing.
    EXPECT_DOUBLE_EQ(app.play_position(*app.timing().start_ts + 1.0), 1.0);
    EXPECT_DOUBLE_EQ(app.display()._current_visual_time, app.play_position(h.clock.t));
    EXPECT_EQ(position_before, 0.0);
    app.choose_view("Horizontal"); // a save
    EXPECT_EQ(h.read_settings().find("correction"), std::string::npos);

    // A new start of the trainer takes the correction from the store.
    Harness again;
    again.store.preferences = h.store.preferences;
    EXPECT_EQ(again.start().stroke_correction_ms(), 40);
    app.set_stroke_correction(0); // "Reset"
    EXPECT_EQ(h.store.preferences.at("correction_ms"), "0");
}

TEST(PracticeApp, EachPlayThroughIsRecordedOnceAtStopOrPastTheEnd) {
    Practice h;
    App& app = h.start_with_chart();
    app.type_into(Field::tempo, "90");
    app.type_into(Field::offset, "-20");
    app.start();
    const PlayTiming& timing = app.timing();
    h.clock.t = *timing.start_ts + (1.0 - timing.offset) / timing.speed; // on the first kick
    h.strike(KICK, h.clock.t);
    h.tick();
    app.stop();
    ASSERT_EQ(h.store.results.size(), 1u);
    const PlayResult& first = h.store.results[0];
    EXPECT_EQ(first.song, "groove.mid");
    EXPECT_EQ(first.tempo, 90);
    EXPECT_EQ(first.offset_ms, -20);
    EXPECT_EQ(first.perfect + first.great + first.good, 1);
    EXPECT_EQ(h.host.results_recorded, 1);
    app.stop();
    EXPECT_EQ(h.store.results.size(), 1u) << "a second Stop records nothing";

    // The replay records again, this time two seconds past the last note, and Stop adds nothing.
    h.clock.t += 1.0;
    app.start();
    h.clock.t = *timing.start_ts + (1.5 - timing.offset) / timing.speed; // an open note
    h.strike(SNARE, h.clock.t);
    h.tick();
    h.clock.t = *timing.start_ts + (app.song().chart->events.back().t + 2.0) / timing.speed + 0.05;
    h.tick();
    ASSERT_EQ(h.store.results.size(), 2u);
    app.stop();
    EXPECT_EQ(h.store.results.size(), 2u);

    // No graded stroke, no result.
    h.clock.t += 1.0;
    app.start();
    h.clock.t += 30.0;
    h.tick();
    app.stop();
    EXPECT_EQ(h.store.results.size(), 2u);
}

// The same clean play twice in a row, Stop and Start between: two equal results.
TEST(PracticeApp, AReplayAfterStopIsJudgedAndRecordedOnItsOwn) {
    Practice h;
    App& app = h.start_with_chart();
    const std::size_t notes = app.song().chart->events.size();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        h.clock.t += 100.0;
        app.press_play(); // Start
        h.play_all(app, 0.0);
        h.clock.t += 0.5;
        app.press_play(); // Stop
        ASSERT_EQ(h.store.results.size(), static_cast<std::size_t>(round) + 1);
        const PlayResult& r = h.store.results.back();
        EXPECT_EQ(r.perfect, static_cast<int>(notes));
        EXPECT_EQ(r.extra, 0);
        EXPECT_DOUBLE_EQ(r.accuracy, 100.0);
        EXPECT_EQ(r.max_combo, static_cast<long long>(notes));
    }
    EXPECT_EQ(app.counters().hits, static_cast<long long>(2 * notes)) << "counted since the load";
}

TEST(PracticeApp, ASongLoadInTheMiddleRecordsNothing) {
    Practice h;
    App& app = h.start_with_chart();
    app.start();
    h.play_all(app, 0.0);
    app.load_song();
    app.stop();
    EXPECT_TRUE(h.store.results.empty());
}

} // namespace
} // namespace tarvelo::testing
