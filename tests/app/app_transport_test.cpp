// Start, countdown, Stop, the debounced toggle and the play reset, through the App.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/song_builder.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

// A Harness with a song of two snares loaded (start-up clock 1000.0, pre-roll 2.0 unless the
// settings say otherwise).
struct TransportHarness : Harness {
    explicit TransportHarness(const std::string& settings = "{}",
                              std::vector<std::string> outputs = {}) {
        ports.outputs = std::move(outputs);
        put_settings(settings);
        start();
        load_notes({{1.0, SNARE}, {2.0, SNARE}});
    }
    // Every text the status line shows from now on.
    std::vector<std::string>& record_status() {
        app().fields().status_var.on_change([this](const std::string& s) { shown.push_back(s); });
        return shown;
    }
    // A stroke, judged by the next frame tick.
    void hit(int note, double ts) {
        strike(note, ts);
        tick();
    }
    std::vector<std::string> shown;
};

TEST(Transport, StartWithoutAChartOnlySaysSo) {
    Harness h;
    App& app = h.start();
    app.press_play();
    EXPECT_EQ(app.fields().status_var.get(), "No Midi loaded.");
    EXPECT_FALSE(app.timing().start_ts);
    EXPECT_EQ(app.fields().play_btn_text.get(), "Start");

    // The refused Start still counts for the debounce.
    h.click_lanes({KICK});
    ASSERT_EQ(app.fields().status_var.get(), "Kick: mute");
    h.clock.t += 0.1;
    app.press_play();
    EXPECT_EQ(app.fields().status_var.get(), "Kick: mute");
}

TEST(Transport, StartAppliesTheFieldsAndSetsThePreRoll) {
    TransportHarness h;
    App& app = h.app();
    app.type_into(Field::tempo, "250");
    app.type_into(Field::offset, "-250");
    app.type_into(Field::sync, "40");
    app.start();
    EXPECT_EQ(app.timing().speed, 2.0);
    EXPECT_EQ(app.timing().offset, -0.25);
    EXPECT_EQ(app.display().audio_latency, 0.04);
    EXPECT_EQ(app.fields().tempo_var.text(), "250"); // the clamp is not written back
    EXPECT_EQ(app.timing().start_ts, 1002.0);
    EXPECT_EQ(app.fields().play_btn_text.get(), "Stop");
    // The outputs restart just below 0.0 so that the song's opening events go out too.
    EXPECT_LT(h.last_cur(), 0.0);
    EXPECT_GT(h.last_cur(), -1e-6);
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
        app.type_into(Field::tempo, c.tempo);
        app.type_into(Field::offset, "soon");
        app.type_into(Field::sync, "1.5");
        app.start();
        EXPECT_EQ(app.timing().speed, c.speed);
        EXPECT_EQ(app.timing().offset, 0.0);
        EXPECT_EQ(app.display().audio_latency, 0.0);
    }
}

TEST(Transport, PreRollThatIsNoNumberFallsBackToTheStoredOne) {
    TransportHarness h(R"({"preroll_sec": 1.5})");
    App& app = h.app();
    app.type_into(Field::preroll, "two");
    app.start();
    EXPECT_EQ(app.timing().start_ts, 1001.5);
    EXPECT_EQ(app.fields().preroll_var.get(), 1.5);
}

TEST(Transport, CountdownReplacesTheStartingTextAndEndsWithGo) {
    TransportHarness h;
    App& app = h.app();
    auto& shown = h.record_status();
    app.start();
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
    app.start();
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
    app.start();
    h.clock.t = 1000.1;
    h.scheduler.advance(100);
    app.stop();
    EXPECT_EQ(app.fields().status_var.get(), "Start in 1.9s");
    h.clock.t = 1003.0;
    h.scheduler.advance(1000);
    EXPECT_EQ(app.fields().status_var.get(), "Start in 1.9s");
    EXPECT_EQ(app.fields().play_btn_text.get(), "Start");
}

TEST(Transport, PreRollZeroOrNegativeStartsWithoutCountdown) {
    for (double p : {0.0, -1.0}) {
        SCOPED_TRACE(p);
        TransportHarness h;
        App& app = h.app();
        app.type_into(Field::preroll, p == 0.0 ? "0.0" : "-1.0");
        const std::string before = app.fields().status_var.get();
        app.start();
        EXPECT_EQ(app.timing().start_ts, 1000.0 + p);
        EXPECT_EQ(app.fields().status_var.get(), before);
        EXPECT_EQ(app.play_position(h.clock.t), -p);
    }
}

TEST(Transport, TogglesCloserThanAFifthOfASecondAreDropped) {
    TransportHarness h;
    App& app = h.app();
    app.press_play(); // accepted at 1000.0: Start
    h.clock.t = 1000.1;
    app.press_play(); // dropped
    EXPECT_TRUE(app.timing().start_ts);
    h.clock.t = 1000.2;
    app.press_play(); // accepted: Stop
    EXPECT_FALSE(app.timing().start_ts);
    EXPECT_EQ(app.transport().last_toggle_ts, 1000.2);
    h.clock.t = 1000.39;
    app.press_play(); // dropped: measured from the last accepted toggle
    EXPECT_FALSE(app.timing().start_ts);
}

TEST(Transport, SpaceKeyFocusesTheWindowTogglesAndIsConsumed) {
    TransportHarness h;
    App& app = h.app();
    EXPECT_TRUE(app.press_space());
    EXPECT_EQ(h.host.focus_calls, 1);
    EXPECT_TRUE(app.timing().start_ts);
    EXPECT_TRUE(app.evq().empty()); // the space key is no drum key
}

// Audio Out on "Synth" and LED Out on "Lights", both open since start-up.
struct PortsHarness : TransportHarness {
    PortsHarness()
        : TransportHarness(R"({"out_port": "Synth", "sound_on": true, "led_port": "Lights"})",
                           {"Synth", "Lights"}) {
        EXPECT_EQ(ports.opened, (std::vector<std::string>{"out:Lights", "out:Synth"}));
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
    app.start();
    app.stop();
    EXPECT_EQ(h.all_notes_off(), sixteen("Synth") + sixteen("Lights"));
    EXPECT_FALSE(app.timing().start_ts);
    EXPECT_EQ(app.fields().play_btn_text.get(), "Start");
}

TEST(Transport, StopWithAFailingPortStillServesTheOther) {
    PortsHarness h;
    App& app = h.app();
    h.ports.fail_send["Synth"] = true;
    app.stop();
    EXPECT_EQ(h.all_notes_off(), sixteen("Lights"));
}

TEST(Transport, StopWithNoPortOpenSendsNothing) {
    PortsHarness h;
    App& app = h.app();
    app.switch_sound(false);
    app.switch_led(false);
    app.start();
    app.stop();
    EXPECT_TRUE(h.ports.sent.empty());
    EXPECT_FALSE(app.timing().start_ts);
}

// The play reset comes with every song load.
TEST(Transport, PlayResetSilencesTheOutputsOnlyWhenItEndsAPlayThrough) {
    PortsHarness h;
    App& app = h.app();
    app.load_song(); // stopped: nothing is sounding
    EXPECT_TRUE(h.ports.sent.empty());
    app.start();
    app.load_song();
    EXPECT_EQ(h.all_notes_off(), sixteen("Synth") + sixteen("Lights"));
    EXPECT_FALSE(app.timing().start_ts);
}

TEST(Transport, EveryPlayThroughSendsTheSongsOpeningEvents) {
    PortsHarness h;
    App& app = h.app();
    SongTrack piano;
    piano.events = {{0, midi::Message::program_change(0, 33)},
                    {480, midi::Message::note_on(0, 60, 90)}};
    h.put_song("piano.mid", build_song({piano}));
    app.choose_song("piano.mid");
    app.load_song();
    app.choose_play_mode("All instruments");
    app.type_into(Field::preroll, "0.0");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        app.start();
        h.tick();
        h.pump();
        ASSERT_EQ(h.ports.sent.size(), 1u);
        EXPECT_EQ(h.ports.sent[0].msg, midi::Message::program_change(0, 33));
        app.stop();
        h.ports.sent.clear();
    }
}

// Start after Stop judges the replay afresh: every note open again, the counters running on.
// Start during the pre-roll is a Stop and reopens nothing.
TEST(Transport, StartAfterStopJudgesTheReplayAfreshWhileTheCountersRunOn) {
    TransportHarness h;
    App& app = h.app();
    app.type_into(Field::preroll, "0.0");
    app.press_play(); // start_ts = 1000.0
    h.hit(SNARE, 1001.0);
    EXPECT_EQ(app.counters().score, 301);
    h.clock.t = 1005.0;
    app.press_play(); // Stop
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect") << "Stop leaves the grades";
    h.clock.t = 1010.0;
    app.press_play(); // Start again: start_ts = 1010.0
    for (const NoteEvent& ev : app.song().chart->events) {
        EXPECT_FALSE(ev.judged);
        EXPECT_EQ(ev.result, "");
        EXPECT_EQ(ev.user_dt, 0.0);
    }
    EXPECT_EQ(app.counters().score, 301);
    EXPECT_EQ(app.counters().combo, 1);
    h.hit(SNARE, 1011.03); // the note at 1.0 once more
    EXPECT_EQ(app.fields().status_var.get(), "Perfect Snare dt=+30 ms");
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect");
    EXPECT_NEAR(app.song().chart->events[0].user_dt, 1011.03 - 1011.0, StrokeError::STEP);
    EXPECT_EQ(app.counters().combo, 2);
    EXPECT_EQ(app.counters().hits, 2);
    EXPECT_EQ(app.counters().score, 301 + 303);

    // A press during the pre-roll stops; the press after it starts and reopens.
    app.type_into(Field::preroll, "2.0");
    h.clock.t = 1020.0;
    app.press_play(); // Stop
    h.clock.t = 1021.0;
    app.press_play(); // Start: pre-roll until 1023.0
    h.hit(SNARE, 1024.0);
    h.clock.t = 1021.5;
    app.press_play(); // Stop, still in the pre-roll
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect");
}

TEST(Transport, SongLoadResetsEverything) {
    TransportHarness h(R"({"out_port": "Synth", "sound_on": true, "led_enabled": false})",
                       {"Synth"});
    App& app = h.app();
    h.put_song("song.mid", song_of({{0.5, SNARE}, {1.0, SNARE}}));
    app.choose_song("song.mid");
    app.load_song();
    ASSERT_TRUE(app.song().chart);
    ASSERT_EQ(app.song().chart->events.size(), 2u);

    app.type_into(Field::preroll, "0.0");
    app.start();
    h.hit(SNARE, 1000.5);
    h.hit(SNARE, 1001.13);
    EXPECT_EQ(app.counters().hits + app.counters().misses, 2);
    h.clock.t = 1001.5;
    h.tick();
    h.pump();
    ASSERT_EQ(h.last_cur(), 1.5) << "as far as the outputs had gone";

    app.load_song();
    EXPECT_FALSE(app.timing().start_ts);
    EXPECT_EQ(app.fields().play_btn_text.get(), "Start");
    EXPECT_EQ(app.counters().score + app.counters().combo + app.counters().max_combo +
                  app.counters().hits + app.counters().misses,
              0);
    EXPECT_LT(h.last_cur(), 0.0);
    for (const NoteEvent& ev : app.song().chart->events) {
        EXPECT_FALSE(ev.judged);
        EXPECT_EQ(ev.result, "");
        EXPECT_EQ(ev.user_dt, 0.0);
    }
    EXPECT_EQ(app.fields().status_var.get().rfind("Active file: song.mid", 0), 0u);

    // Fresh notes judge again, with a fresh index.
    app.start();
    h.hit(SNARE, *app.timing().start_ts + 0.5);
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect");
}

TEST(Transport, PlayResetClearsTheCountersAndTheStatus) {
    TransportHarness h;
    App& app = h.app();
    app.type_into(Field::preroll, "0.0");
    app.start();
    h.hit(SNARE, 1001.0);
    auto& shown = h.record_status();
    app.load_song();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Ready") << "the reset's, before the load names the song";
    EXPECT_EQ(app.counters().score + app.counters().combo + app.counters().max_combo +
                  app.counters().hits,
              0);
    EXPECT_FALSE(app.song().chart->events[0].judged);
    app.start();
    h.hit(SNARE, 1001.0);
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect");
}

// Judging through the App: strokes meet the play position of their own time stamps, and only
// while a chart plays.
TEST(Judge, PreRollStrokesMeetNegativePlayPositions) {
    TransportHarness h;
    App& app = h.app();
    h.load_notes({{0.0, KICK}, {0.5, KICK}});
    app.type_into(Field::preroll, "2.0");
    app.start();         // start_ts = 1002.0
    h.hit(KICK, 1000.5); // position -1.5: too early for anything
    EXPECT_EQ(app.fields().status_var.get(), "Extra hit Kick");
    h.hit(KICK, 1001.95); // position about -0.05
    EXPECT_EQ(app.song().chart->events[0].result, "Great");
    EXPECT_FALSE(app.song().chart->events[1].judged);
}

TEST(Judge, PositionUsesSpeedAndOffsetButNotTheDisplayDelay) {
    TransportHarness h;
    App& app = h.app();
    h.load_notes({{3.0, SNARE}});
    app.type_into(Field::tempo, "200");
    app.type_into(Field::offset, "1000");
    app.type_into(Field::sync, "500");
    app.type_into(Field::preroll, "0");
    h.clock.t = 10.0;
    app.start();
    h.hit(SNARE, 11.0); // (11 - 10) x 2 + 1 = 3.0
    EXPECT_EQ(app.song().chart->events[0].result, "Perfect");
}

TEST(Judge, StrokesWhileStoppedOrWithoutAChartChangeNothing) {
    for (const bool no_chart : {false, true}) {
        SCOPED_TRACE(no_chart ? "no chart" : "stopped");
        Harness h;
        App& app = h.start();
        if (!no_chart) {
            // Three Perfects, then Stop: the combo stands at 3.
            h.load_notes({{1.0, SNARE}, {2.0, SNARE}, {3.0, SNARE}, {4.0, SNARE}});
            app.type_into(Field::preroll, "0");
            app.start();
            for (double t : {1.0, 2.0, 3.0}) {
                h.strike(SNARE, h.clock.t + t);
            }
            h.tick();
            app.stop();
            ASSERT_EQ(app.counters().combo, 3);
        }
        const ScoreCounters before = app.counters();
        const std::string status = app.fields().status_var.get();
        h.strike(SNARE, h.clock.t + 4.0);
        h.tick();
        EXPECT_EQ(app.fields().status_var.get(), status);
        EXPECT_EQ(app.counters().combo, before.combo);
        EXPECT_EQ(app.counters().score, before.score);
        EXPECT_EQ(app.counters().hits + app.counters().misses, before.hits + before.misses);
        if (!no_chart) {
            EXPECT_FALSE(app.song().chart->events[3].judged);
        }
    }
}

} // namespace
} // namespace tarvelo::testing
