// Start, countdown, Stop, the debounced toggle and the play reset, through the App.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/midi/smf.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

// A Harness with a chart loaded (start-up clock 1000.0, pre-roll 2.0).
struct TransportHarness : Harness {
    TransportHarness() {
        start();
        app().chart = chart_of({{1.0, SNARE}, {2.0, SNARE}});
    }
    // Every text the status line shows from now on.
    std::vector<std::string>& record_status() {
        app().status_var.on_change([this](const std::string& s) { shown.push_back(s); });
        return shown;
    }
    std::vector<std::string> shown;
};

TEST(Transport, StartWithoutAChartOnlySaysSo) {
    Harness h;
    App& app = h.start();
    app._on_play_button();
    EXPECT_EQ(app.status_var.get(), "No Midi loaded.");
    EXPECT_FALSE(app.start_ts);
    EXPECT_EQ(app.play_btn_text.get(), "Start");

    // The refused Start still counts for the debounce.
    app.status_var.set("x");
    h.clock.t += 0.1;
    app._on_play_button();
    EXPECT_EQ(app.status_var.get(), "x");
}

TEST(Transport, StartAppliesTheFieldsAndSetsThePreRoll) {
    TransportHarness h;
    App& app = h.app();
    app.tempo_var.set_text("250");
    app.offset_var.set_text("-250");
    app.audio_lag_var.set_text("40");
    app._start();
    EXPECT_EQ(app.speed, 2.0);
    EXPECT_EQ(app.offset, -0.25);
    EXPECT_EQ(app.audio_latency, 0.04);
    EXPECT_EQ(app.tempo_var.text(), "250"); // the clamp is not written back
    EXPECT_EQ(app.start_ts, 1002.0);
    EXPECT_EQ(app.play_btn_text.get(), "Stop");
    // The outputs restart just below 0.0 so that the song's opening events go out too.
    EXPECT_LT(app._last_cur, 0.0);
    EXPECT_GT(app._last_cur, -1e-6);
}

TEST(Transport, FieldsThatHoldNoNumberFallBack) {
    struct Case {
        const char* tempo;
        double speed;
    };
    const Case cases[] = {{"abc", 1.0}, {"", 1.0}, {"30", 0.5}, {"200", 2.0}, {"50", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        TransportHarness h;
        App& app = h.app();
        app.tempo_var.set_text(c.tempo);
        app.offset_var.set_text("soon");
        app.audio_lag_var.set_text("1.5");
        app._start();
        EXPECT_EQ(app.speed, c.speed);
        EXPECT_EQ(app.offset, 0.0);
        EXPECT_EQ(app.audio_latency, 0.0);
    }
}

TEST(Transport, PreRollThatIsNoNumberFallsBackToTheStoredOne) {
    TransportHarness h;
    App& app = h.app();
    app._cfg["preroll_sec"] = 1.5;
    app.preroll_var.set_text("two");
    app._start();
    EXPECT_EQ(app.start_ts, 1001.5);
    EXPECT_EQ(app.preroll_var.get(), 1.5);
}

TEST(Transport, CountdownReplacesTheStartingTextAndEndsWithGo) {
    TransportHarness h;
    App& app = h.app();
    auto& shown = h.record_status();
    app._start();
    for (int k = 1; k <= 20; ++k) {
        h.clock.t = 1000.0 + k / 10.0;
        h.scheduler.advance(100);
    }
    std::vector<std::string> expected = {"Starting in 2.0s...", "Start in 2.0s"};
    for (int k = 19; k >= 1; --k) {
        expected.push_back("Start in " + std::to_string(k / 10) + "." + std::to_string(k % 10) +
                           "s");
    }
    expected.push_back("GO!");
    EXPECT_EQ(shown, expected);
    h.clock.t += 1.0;
    h.scheduler.advance(500);
    EXPECT_EQ(shown.size(), expected.size()); // the chain has ended
}

TEST(Transport, LateTimersComputeWhatIsLeftAfresh) {
    TransportHarness h;
    App& app = h.app();
    auto& shown = h.record_status();
    app._start();
    h.clock.t = 1001.25; // the event loop was busy for over a second
    h.scheduler.advance(100);
    h.clock.t = 1002.05;
    h.scheduler.advance(100);
    EXPECT_EQ(shown, (std::vector<std::string>{"Starting in 2.0s...", "Start in 2.0s",
                                               "Start in 0.8s", "GO!"}));
}

TEST(Transport, StopDuringThePreRollEndsTheCountdownSilently) {
    TransportHarness h;
    App& app = h.app();
    app._start();
    h.clock.t = 1000.1;
    h.scheduler.advance(100);
    app._stop();
    EXPECT_EQ(app.status_var.get(), "Start in 1.9s");
    h.clock.t = 1003.0;
    h.scheduler.advance(1000);
    EXPECT_EQ(app.status_var.get(), "Start in 1.9s");
    EXPECT_EQ(app.play_btn_text.get(), "Start");
}

TEST(Transport, PreRollZeroOrNegativeStartsWithoutCountdown) {
    for (double p : {0.0, -1.0}) {
        SCOPED_TRACE(p);
        TransportHarness h;
        App& app = h.app();
        app.preroll_var.set(p);
        app.status_var.set("before");
        app._start();
        EXPECT_EQ(app.start_ts, 1000.0 + p);
        EXPECT_EQ(app.status_var.get(), "before");
        EXPECT_EQ(app.play_position(h.clock.t), -p);
    }
}

TEST(Transport, TogglesCloserThanAFifthOfASecondAreDropped) {
    TransportHarness h;
    App& app = h.app();
    app._on_play_button(); // accepted at 1000.0: Start
    h.clock.t = 1000.1;
    app._on_play_button(); // dropped
    EXPECT_TRUE(app.start_ts);
    h.clock.t = 1000.2;
    app._on_play_button(); // accepted: Stop
    EXPECT_FALSE(app.start_ts);
    EXPECT_EQ(app._last_toggle_ts, 1000.2);
    h.clock.t = 1000.39;
    app._on_play_button(); // dropped: measured from the last accepted toggle
    EXPECT_FALSE(app.start_ts);
}

TEST(Transport, SpaceKeyFocusesTheWindowTogglesAndIsConsumed) {
    TransportHarness h;
    App& app = h.app();
    EXPECT_TRUE(app._on_space_key());
    EXPECT_EQ(h.host.focus_calls, 1);
    EXPECT_TRUE(app.start_ts);
    EXPECT_TRUE(app.evq.empty()); // the space key is no drum key
}

struct PortsHarness : TransportHarness {
    PortsHarness() {
        ports.outputs = {"Synth", "Lights"};
        app().out_port = ports.open_output("Synth");
        app().led_out_port = ports.open_output("Lights");
        ports.sent.clear();
    }
    // "port:channel" of every All Notes Off sent, in order.
    std::vector<std::string> all_notes_off() const {
        std::vector<std::string> out;
        for (const auto& s : ports.sent) {
            EXPECT_EQ(s.msg, midi::Message::control_change(s.msg.channel(), 123, 0));
            out.push_back(s.port + ":" + std::to_string(s.msg.channel()));
        }
        return out;
    }
};

std::vector<std::string> sixteen(const std::string& port) {
    std::vector<std::string> out;
    for (int ch = 0; ch < 16; ++ch) {
        out.push_back(port + ":" + std::to_string(ch));
    }
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Transport, StopSendsAllNotesOffToAudioOutThenLedOut) {
    PortsHarness h;
    App& app = h.app();
    app.start_ts = 1000.0;
    app._stop();
    EXPECT_EQ(h.all_notes_off(), sixteen("Synth") + sixteen("Lights"));
    EXPECT_FALSE(app.start_ts);
    EXPECT_EQ(app.play_btn_text.get(), "Start");
}

TEST(Transport, StopWithAFailingPortStillServesTheOther) {
    PortsHarness h;
    App& app = h.app();
    h.ports.fail_send["Synth"] = true;
    app._stop();
    EXPECT_EQ(h.all_notes_off(), sixteen("Lights"));
}

TEST(Transport, StopWithNoPortOpenSendsNothing) {
    PortsHarness h;
    App& app = h.app();
    app.out_port.reset();
    app.led_out_port.reset();
    app.start_ts = 1000.0;
    app._stop();
    EXPECT_TRUE(h.ports.sent.empty());
    EXPECT_FALSE(app.start_ts);
}

TEST(Transport, PlayResetSilencesTheOutputsOnlyWhenItEndsAPlayThrough) {
    PortsHarness h;
    App& app = h.app();
    app._reset_play(); // stopped: nothing is sounding
    EXPECT_TRUE(h.ports.sent.empty());
    app.start_ts = 1000.0;
    app._reset_play();
    EXPECT_EQ(h.all_notes_off(), sixteen("Synth") + sixteen("Lights"));
    EXPECT_FALSE(app.start_ts);
}

TEST(Transport, EveryPlayThroughSendsTheSongsOpeningEvents) {
    PortsHarness h;
    App& app = h.app();
    app.chart->full_events = {{0.0, midi::Message::program_change(0, 33), 0},
                              {0.5, midi::Message::note_on(0, 60, 90), 0}};
    app.sound_on.set(true);
    app.play_mode.set("All instruments");
    app.preroll_var.set(0.0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        app._start();
        app._tick();
        app.output_scheduler.pump();
        ASSERT_EQ(h.ports.sent.size(), 1u);
        EXPECT_EQ(h.ports.sent[0].msg, midi::Message::program_change(0, 33));
        app._stop();
        h.ports.sent.clear();
    }
}

TEST(Transport, StartStopStartKeepsJudgementsAndCounters) {
    TransportHarness h;
    App& app = h.app();
    app.preroll_var.set(0.0);
    app._on_play_button(); // start_ts = 1000.0
    app._on_hit(SNARE, 1001.0);
    EXPECT_EQ(app.score, 301);
    h.clock.t = 1005.0;
    app._on_play_button(); // Stop
    h.clock.t = 1010.0;
    app._on_play_button(); // Start again: start_ts = 1010.0
    EXPECT_EQ(app.chart->events[0].result, "Perfect");
    EXPECT_EQ(app.score, 301);
    EXPECT_EQ(app.combo, 1);
    app._on_hit(SNARE, 1011.0); // the note at 1.0 is judged already
    EXPECT_EQ(app.status_var.get(), "Extra hit Snare");
    EXPECT_EQ(app.combo, 0);
    EXPECT_EQ(app.hits, 1);
    app._on_hit(SNARE, 1012.0);
    EXPECT_EQ(app.chart->events[1].result, "Perfect");
    EXPECT_EQ(app.score, 602);
}

std::vector<std::uint8_t> small_song() {
    midi::MidiFile file;
    file.division.ticks_per_quarter = 480;
    file.tracks.push_back({
        midi::Message::note_on(9, SNARE, 100, 480), // 0.5 s
        midi::Message::note_on(9, SNARE, 100, 480), // 1.0 s
        midi::Message::end_of_track(),
    });
    return midi::write_smf(file);
}

TEST(Transport, SongLoadResetsEverything) {
    Harness h;
    h.put_song("song.mid", small_song());
    App& app = h.start();
    app.mid_var.set("song.mid");
    app._load_selected_mid();
    ASSERT_TRUE(app.chart);
    ASSERT_EQ(app.chart->events.size(), 2u);

    app.preroll_var.set(0.0);
    app._start();
    app._on_hit(SNARE, 1000.5);
    app._on_hit(SNARE, 1001.13);
    EXPECT_EQ(app.hits + app.misses, 2);
    app._last_cur = 1.5; // as far as the outputs had gone

    app._load_selected_mid();
    EXPECT_FALSE(app.start_ts);
    EXPECT_EQ(app.play_btn_text.get(), "Start");
    EXPECT_EQ(app.score + app.combo + app.max_combo + app.hits + app.misses, 0);
    EXPECT_LT(app._last_cur, 0.0);
    for (const NoteEvent& ev : app.chart->events) {
        EXPECT_FALSE(ev.judged);
        EXPECT_EQ(ev.result, "");
        EXPECT_EQ(ev.user_dt, 0.0);
    }
    EXPECT_EQ(app.status_var.get().rfind("Active file: song.mid", 0), 0u);

    // Fresh notes judge again, with a fresh index.
    app._start();
    app._on_hit(SNARE, 1000.5);
    EXPECT_EQ(app.chart->events[0].result, "Perfect");
}

TEST(Transport, PlayResetClearsTheCountersAndTheStatus) {
    TransportHarness h;
    App& app = h.app();
    app.preroll_var.set(0.0);
    app._start();
    app._on_hit(SNARE, 1001.0);
    app._reset_play();
    EXPECT_EQ(app.status_var.get(), "Ready");
    EXPECT_EQ(app.score + app.combo + app.max_combo + app.hits, 0);
    EXPECT_FALSE(app.chart->events[0].judged);
    app._start();
    app._on_hit(SNARE, 1001.0);
    EXPECT_EQ(app.chart->events[0].result, "Perfect");
}

// Judging through the App: strokes meet the play position of their own time stamps, and only
// while a chart plays.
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

TEST(Judge, PositionUsesSpeedAndOffsetButNotTheDisplayDelay) {
    Harness h;
    App& app = h.start();
    app.chart = chart_of({{3.0, SNARE}});
    app.start_ts = 10.0;
    app.speed = 2.0;
    app.offset = 1.0;
    app.audio_latency = 0.5;
    app._on_hit(SNARE, 11.0); // (11 - 10) x 2 + 1 = 3.0
    EXPECT_EQ(app.chart->events[0].result, "Perfect");
}

TEST(Judge, StrokesWhileStoppedOrWithoutAChartChangeNothing) {
    for (const bool no_chart : {false, true}) {
        SCOPED_TRACE(no_chart ? "no chart" : "stopped");
        Harness h;
        App& app = h.start();
        if (!no_chart) {
            app.chart = chart_of({{1.0, SNARE}});
        }
        app.status_var.set("untouched");
        app.combo = 3;
        app._on_hit(SNARE, 1.0);
        EXPECT_EQ(app.status_var.get(), "untouched");
        EXPECT_EQ(app.combo, 3);
        EXPECT_EQ(app.score + app.hits + app.misses, 0);
        if (app.chart) {
            EXPECT_FALSE(app.chart->events[0].judged);
        }
    }
}

} // namespace
} // namespace tarvelo::testing
