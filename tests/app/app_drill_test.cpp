// The practice coach through the App: each result keeps its bars, the weak spots ranked from a
// history and drilled with the speed trainer, the summary at the chart's end with the groove
// feel per lane, and the calibration's median and its retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;
constexpr int BARS = 8;

// Eight bars at 120 bpm: kick and snare on alternate beats, four notes a bar.
struct Coach : Harness {
    App& start_with_song() {
        ports.outputs = {"Synth"};
        put_settings(R"({"preroll_sec": 0.0, "led_enabled": false, "sound_on": true,
                         "out_port": "Synth"})");
        App& a = start();
        std::vector<NoteSpec> notes;
        for (int beat = 0; beat < 4 * BARS; ++beat) {
            notes.push_back({0.5 * beat, beat % 2 == 0 ? KICK : SNARE});
        }
        load_notes(notes, "coach.mid");
        return a;
    }
    // Strikes every note outside bar `skipped` (0-based), the snares off their time by
    // snare_ms(i) for the i-th snare; the kicks on time.
    template <class Late> void play(App& a, long skipped, Late snare_ms) {
        int snare = 0;
        for (const NoteEvent& ev : a.song().chart->events) {
            if (static_cast<long>(ev.t / 2.0) == skipped) {
                continue;
            }
            const double late = ev.note == SNARE ? snare_ms(snare++) / 1000.0 : 0.0;
            strike(ev.note, *a.timing().start_ts + ev.t + late);
        }
        tick();
    }
    void run_past_the_end(const App& a) {
        clock.t = *a.timing().start_ts + a.song().chart->events.back().t + 2.1;
        tick();
    }
};

BarFigures clean() {
    return {4, 0, 0, 0.0, 0.0};
}
BarFigures missed(int misses) {
    return {4, misses, 0, 0.0, 0.0};
}

PlayResult result_of_bars(int tempo, BarRecord bars, int pass = 0) {
    PlayResult r;
    r.song = "coach.mid";
    r.tempo = tempo;
    r.pass = pass;
    r.bars = std::move(bars);
    return r;
}

TEST(CoachApp, TheSummaryAtTheEndTellsAccuracyFeelAndTheWeakestBars) {
    const struct {
        const char* name;
        double (*snare_ms)(int);
        std::string feel;
    } cases[] = {
        {"steady lay-back", [](int i) { return i % 2 == 0 ? 10.0 : 14.0; },
         "Snare: lays back 12 ms, steady"},
        {"scatter", [](int i) { return i % 2 == 0 ? -25.0 : 25.0; },
         "Snare: scattered \u00b125 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Coach h;
        App& app = h.start_with_song();
        app.start();
        h.play(app, 2, c.snare_ms);
        EXPECT_FALSE(app.summary());
        h.run_past_the_end(app);
        ASSERT_EQ(h.store.results.size(), 1u);
        const PlayResult& r = h.store.results[0];
        ASSERT_EQ(r.bars.size(), static_cast<std::size_t>(BARS));
        EXPECT_EQ(r.bars[2], (BarFigures{4, 0, 4, 0.0, 0.0})) << "the skipped bar";
        EXPECT_EQ(r.bars[0].notes, 4);
        EXPECT_EQ(r.bars[0].unplayed, 0);
        // Kick on time, snare off: the bar's mean is half the snares'.
        EXPECT_NEAR(r.bars[0].mean_ms, c.snare_ms(0) / 4.0 + c.snare_ms(1) / 4.0, 1e-6);

        ASSERT_TRUE(app.summary());
        EXPECT_EQ(h.host.summaries_shown, 1);
        const PlaySummary& s = *app.summary();
        EXPECT_EQ(s.accuracy, "Accuracy: 87.5 % (28 of 32 notes)");
        EXPECT_EQ(s.dynamics, "Dynamics: not judged");
        EXPECT_EQ(s.feel, (std::vector<std::string>{"Kick: on the beat", c.feel}));
        ASSERT_FALSE(s.weakest.empty());
        EXPECT_LE(s.weakest.size(), 3u);
        EXPECT_EQ(bars_text(s.weakest[0].spot), "Bar 3");
        EXPECT_FALSE(s.weakest[0].clean_tempo);

        // The play-through runs on; the next start clears the summary.
        EXPECT_TRUE(app.timing().start_ts);
        h.tick();
        EXPECT_EQ(h.host.summaries_shown, 1);
        app.stop();
        app.start();
        EXPECT_FALSE(app.summary());
    }
}

TEST(CoachApp, WeakSpotsAreRankedFromTheHistoryAndDrilledFromTheirCleanTempo) {
    Coach h;
    App& app = h.start_with_song();
    EXPECT_TRUE(app.find_weak_spots().empty()) << "no history yet";
    const BarRecord all_clean(BARS, clean());
    BarRecord loop_pass(BARS);
    loop_pass[4] = clean();
    loop_pass[5] = clean();
    const BarRecord bad = {clean(),   missed(3), clean(), clean(),
                           missed(4), missed(4), clean(), clean()};
    h.store.results = {result_of_bars(70, all_clean), result_of_bars(80, loop_pass, 1),
                       result_of_bars(100, bad), result_of_bars(100, bad)};
    PlayResult other_song = result_of_bars(60, all_clean);
    other_song.song = "other.mid";
    h.store.results.push_back(other_song);

    const std::vector<RankedSpot> spots = app.find_weak_spots();
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spot_text(spots[0]), "Bars 5\u20136: weakness 0.67, clean at 80 %");
    EXPECT_EQ(spot_text(spots[1]), "Bar 2: weakness 0.50, clean at 70 %");

    app.practise(spots[0]);
    const LoopSettings& loop = app.fields().loop.get();
    EXPECT_TRUE(loop.on);
    EXPECT_TRUE(loop.trainer);
    EXPECT_DOUBLE_EQ(loop.from, 5.0);
    EXPECT_DOUBLE_EQ(loop.to, 6.0);
    EXPECT_EQ(loop.start_tempo, 80);
    EXPECT_EQ(app.fields().tempo_var.get(), 80);
    ASSERT_TRUE(app.loop_run().active);
    EXPECT_DOUBLE_EQ(app.loop_run().span.from, 8.0);
    EXPECT_DOUBLE_EQ(app.loop_run().span.to, 12.0);
    EXPECT_EQ(h.store.song_settings.count({"coach.mid", "loop"}), 1u) << "kept for the song";

    // A spot never played cleanly starts at the start tempo kept so far.
    RankedSpot never = spots[1];
    never.clean_tempo.reset();
    app.practise(never);
    EXPECT_EQ(app.fields().loop.get().start_tempo, 80);
    EXPECT_DOUBLE_EQ(app.fields().loop.get().from, 2.0);
}

// The bars under the progress line: off by default, on they take the colours of the history.
TEST(CoachApp, TheProgressLineShowsTheBarsColouredByHowTheyWent) {
    Coach h;
    App& app = h.start_with_song();
    BarRecord bars(BARS, clean());
    bars[1] = missed(1); // fair: a quarter of its notes
    bars[6] = missed(4);
    bars[7] = BarFigures{}; // never reached
    h.store.results = {result_of_bars(100, bars)};
    const auto canvas = [&]() -> RecordingCanvas& {
        return static_cast<RecordingCanvas&>(h.host.canvas());
    };
    const auto marks = [&] {
        std::vector<CanvasItem> out;
        for (const CanvasItem& r : canvas().of_kind("rect")) {
            if (r.y0 == 20.0 && r.y1 == 24.0) {
                out.push_back(r);
            }
        }
        return out;
    };
    app.repaint();
    EXPECT_TRUE(marks().empty());
    EXPECT_FALSE(app.fields().bars_on_progress.get());

    app.switch_bars_on_progress_line(true);
    const std::vector<CanvasItem> drawn = marks();
    ASSERT_EQ(drawn.size(), 7u);
    EXPECT_EQ(drawn[0].fill, "#22c55e");
    EXPECT_EQ(drawn[1].fill, "#f59e0b");
    EXPECT_EQ(drawn[6].fill, "#ef4444");
    // Bars 1 and 2 side by side along the line, in the song's proportions.
    const double bar_px = (canvas().width() - 40) * 2.0 / app.song().chart->length;
    EXPECT_NEAR(drawn[1].x0 - drawn[0].x0, bar_px, 1e-6);

    // A new result is taken in at once.
    app.start();
    h.play(app, 0, [](int) { return 0.0; });
    app.stop();
    h.tick();
    ASSERT_EQ(marks().size(), 8u) << "the last bar reached now";
    EXPECT_EQ(marks()[0].fill, "#22c55e") << "bar 1 never reached by the stopped play-through";
    app.switch_bars_on_progress_line(false);
    EXPECT_TRUE(marks().empty());
}

// Strokes at the clicks with these offsets, one struck in the lead-in first (left out).
struct Calibrating : Coach {
    void strike_with_clicks(App& a, const std::vector<double>& offsets_ms) {
        const std::vector<double> clicks = a.calibration()->clicks();
        strike(KICK, clicks[1] + 0.2);
        for (std::size_t i = 0; i < offsets_ms.size(); ++i) {
            strike(SNARE, clicks[CALIBRATION_LEAD_IN + i] + offsets_ms[i] / 1000.0);
        }
        const double end = clicks[CALIBRATION_LEAD_IN + offsets_ms.size()];
        while (clock.t < end) {
            clock.t = std::min(end, clock.t + 0.005);
            pump();
        }
        tick();
    }
};

TEST(CoachApp, CalibrationTakesTheMedianOrAsksForARetry) {
    const std::vector<double> steady = {18, 25, 22, 30, 21, 24, 23, 19,
                                        26, 23, 20, 27, 22, 24, 80, 23}; // one stray stroke
    std::vector<double> scattered;
    for (int i = 0; i < CALIBRATION_STROKES; ++i) {
        scattered.push_back(i % 2 == 0 ? -60.0 + i : 70.0 - i);
    }
    Calibrating h;
    App& app = h.start_with_song();
    h.ports.clock = &h.clock;

    app.start_calibration();
    ASSERT_TRUE(app.calibration());
    EXPECT_FALSE(app.timing().start_ts) << "no play-through";
    h.strike_with_clicks(app, scattered);
    ASSERT_TRUE(app.calibration()->outcome());
    EXPECT_FALSE(app.calibration()->outcome()->correction_ms);
    EXPECT_NE(app.calibration()->outcome()->text.find("scattered too much"), std::string::npos);
    EXPECT_EQ(app.stroke_correction_ms(), 0);
    EXPECT_EQ(h.store.preferences.count("correction_ms"), 0u);

    // The retry: the clicks sound on Audio Out on their beats, without a song playing.
    h.ports.sent.clear();
    h.clock.t += 5.0;
    app.start_calibration();
    const std::vector<double> clicks = app.calibration()->clicks();
    EXPECT_NEAR(clicks[1] - clicks[0], CALIBRATION_BEAT_S, 1e-9);
    h.strike_with_clicks(app, steady);
    EXPECT_EQ(app.calibration()->outcome()->correction_ms, 23);
    EXPECT_EQ(app.stroke_correction_ms(), 23);
    EXPECT_EQ(h.store.preferences.at("correction_ms"), "23");
    EXPECT_EQ(app.fields().status_var.get(), "Your strokes arrive 23 ms late: correction 23 ms.");
    std::vector<double> heard;
    for (const auto& s : h.ports.sent) {
        if (s.msg.is_note_on() && s.msg.note() == 37) {
            heard.push_back(s.at);
        }
    }
    ASSERT_GE(heard.size(), static_cast<std::size_t>(CALIBRATION_LEAD_IN + CALIBRATION_STROKES));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_NEAR(heard[i], clicks[i], 0.006) << i;
    }
    // No stroke was judged against the song.
    EXPECT_EQ(app.counters().hits + app.counters().misses, 0);
}

TEST(CoachApp, TheCalibrationIsOfferedAtTheFirstStartOnly) {
    Harness first;
    EXPECT_TRUE(first.start().offers_calibration());
    first.app().calibration_offered();
    EXPECT_FALSE(first.app().offers_calibration());

    Harness with_settings;
    with_settings.put_settings("{}");
    EXPECT_FALSE(with_settings.start().offers_calibration());
}

} // namespace
} // namespace tarvelo::testing
