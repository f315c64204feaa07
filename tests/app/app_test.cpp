#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tests/app/song_builder.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

void touch(const std::filesystem::path& p) {
    std::ofstream(p) << "x";
}

TEST(SongList, ListsMidiFilesCaseSensitivelySorted) {
    Harness h;
    const auto mid = h.dir.dirs().mid_dir;
    std::filesystem::create_directories(mid);
    for (const char* name : {"Song.MID", "b.midi", "A.mid", "notes.txt", "x.mid.bak"}) {
        touch(mid / name);
    }
    App& app = h.start();
    EXPECT_EQ(app.mid_choices.get(), (std::vector<std::string>{"A.mid", "Song.MID", "b.midi"}));
    EXPECT_EQ(app.mid_var.get(), "A.mid"); // nothing chosen before: the first name
}

TEST(SongList, FirstStartCreatesTheFolderAndSaysWhereToPutSongs) {
    Harness h;
    h.ports.midi_available = true;
    App& app = h.start();
    const auto mid = h.dir.dirs().mid_dir;
    EXPECT_TRUE(std::filesystem::is_directory(mid));
    EXPECT_TRUE(app.mid_choices.get().empty());
    // A later start-up step (LED Out warning, MIDI In) never rewrites the status line here.
    EXPECT_EQ(app.status_var.get(),
              "Put .mid in " + path_to_utf8(mid) + " and click \xF0\x9F\x94\x84.");
}

TEST(SongList, LastMidSelectionRules) {
    Harness h;
    const auto mid = h.dir.dirs().mid_dir;
    std::filesystem::create_directories(mid);
    touch(mid / "a.mid");
    touch(mid / "b.mid");

    // A listed "last_mid" is selected at start-up and again after every refresh.
    h.put_settings(R"({"last_mid": "b.mid"})");
    App& app = h.start();
    EXPECT_EQ(app.mid_var.get(), "b.mid");
    app.mid_var.set("a.mid");
    app._refresh_mid_list();
    EXPECT_EQ(app.mid_var.get(), "b.mid");
}

// A hand-edited "last_mid" that leads out of the song folder counts as none: Load never reads
// a file elsewhere.
TEST(SongList, LastMidOutsideTheSongFolderCountsAsNone) {
    for (const char* name :
         {"../Tarvelo.json", "/etc/passwd", "sub/a.mid", "..", ".", "..\\Tarvelo.json"}) {
        SCOPED_TRACE(name);
        Harness h;
        std::filesystem::create_directories(h.dir.dirs().mid_dir / "sub");
        touch(h.dir.dirs().mid_dir / "sub" / "a.mid");
        h.put_settings(nlohmann::json{{"last_mid", name}}.dump());
        App& app = h.start();
        EXPECT_EQ(app.mid_var.get(), "");
        app._load_selected_mid();
        ASSERT_FALSE(h.host.boxes.empty());
        EXPECT_EQ(h.host.boxes.back().text, "No file chosen.");
        EXPECT_FALSE(app.chart.has_value());
    }
}

TEST(SongList, MissingLastMidStaysShownAndLoadFails) {
    Harness h;
    const auto mid = h.dir.dirs().mid_dir;
    std::filesystem::create_directories(mid);
    touch(mid / "a.mid");
    h.put_settings(R"({"last_mid": "gone.mid"})");
    App& app = h.start();
    EXPECT_EQ(app.mid_var.get(), "gone.mid");
    app._load_selected_mid();
    ASSERT_FALSE(h.host.boxes.empty());
    EXPECT_EQ(h.host.boxes.back().kind, "error");
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_FALSE(app.chart.has_value());
}

TEST(SongLoad, NothingChosenShowsInfoBox) {
    Harness h;
    App& app = h.start();
    app.mid_var.set("");
    h.host.boxes.clear();
    app._load_selected_mid();
    ASSERT_EQ(h.host.boxes.size(), 1u);
    EXPECT_EQ(h.host.boxes[0].kind, "info");
    EXPECT_EQ(h.host.boxes[0].title, "MIDI");
    EXPECT_EQ(h.host.boxes[0].text, "No file chosen.");
}

TEST(SongLoad, StatusLineDrumTrackAndLastMid) {
    Harness h;
    // 412 lane notes over 83 seconds: the last note at tick 82.5 s, end of track at 83.0 s.
    SongTrack drums;
    for (int i = 0; i < 412; ++i) {
        drums.events.push_back(
            {static_cast<std::uint32_t>(i * 192), midi::Message::note_on(9, 36, 90)});
    }
    drums.events.push_back(
        {static_cast<std::uint32_t>(83 * 960), midi::Message::note_off(9, 36, 0)});
    h.put_song("groove.mid", build_song({SongTrack{}, drums}));
    App& app = h.start();
    app.mid_var.set("groove.mid");
    app._load_selected_mid();
    ASSERT_TRUE(app.chart.has_value());
    EXPECT_EQ(app.status_var.get(),
              "Active file: groove.mid \xE2\x80\x94 Events: 412, L\xC3\xA4nge: 83.0s");
    EXPECT_EQ(app.drum_tracks, (std::set<int>{1}));
    EXPECT_NE(h.read_settings().find("\"last_mid\": \"groove.mid\""), std::string::npos);
}

TEST(SongLoad, ChannelNineWinsOverSheerNumbersAndReloadResetsChoices) {
    Harness h;
    h.put_song("s.mid", build_song({SongTrack{}, drum_track(200, 38, 0), drum_track(50, 36, 9)}));
    App& app = h.start();
    app.mid_var.set("s.mid");
    app._load_selected_mid();
    EXPECT_EQ(app.drum_tracks, (std::set<int>{2}));

    app.drum_tracks = {1, 2};
    app.muted_tracks = {0};
    app.muted_notes = {38};
    app._load_selected_mid();
    EXPECT_EQ(app.drum_tracks, (std::set<int>{2}));
    EXPECT_TRUE(app.muted_tracks.empty());
    EXPECT_TRUE(app.muted_notes.empty());
}

TEST(SongLoad, SongWithoutLaneNotesLoadsWithEmptyDrumTracks) {
    Harness h;
    SongTrack melody;
    melody.events.push_back({0, midi::Message::note_on(0, 60, 100)});
    h.put_song("m.mid", build_song({melody}));
    App& app = h.start();
    app.mid_var.set("m.mid");
    app._load_selected_mid();
    ASSERT_TRUE(app.chart.has_value());
    EXPECT_TRUE(app.drum_tracks.empty());
    EXPECT_NE(app.status_var.get().find("Events: 0,"), std::string::npos);
}

TEST(SongLoad, FailedLoadKeepsEverything) {
    Harness h;
    h.put_song("good.mid", build_song({SongTrack{}, drum_track(8)}));
    h.put_song("bad.mid", {'M', 'T', 'h', 'd', 0, 0});
    App& app = h.start();
    app.mid_var.set("good.mid");
    app._load_selected_mid();
    ASSERT_TRUE(app.chart.has_value());
    app.drum_tracks = {0, 1};
    app.muted_tracks = {1};
    app.muted_notes = {36};
    app.score = 1234;
    app.status_var.set("Perfect Snare dt=+3 ms");
    const std::string settings_before = h.read_settings();
    const std::size_t events_before = app.chart->events.size();

    app.mid_var.set("bad.mid");
    app._load_selected_mid();
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_FALSE(h.host.boxes.back().text.empty());
    EXPECT_EQ(app.chart->events.size(), events_before);
    EXPECT_EQ(app.drum_tracks, (std::set<int>{0, 1}));
    EXPECT_EQ(app.muted_tracks, (std::set<int>{1}));
    EXPECT_EQ(app.muted_notes, (std::set<int>{36}));
    EXPECT_EQ(app.score, 1234);
    EXPECT_EQ(app.status_var.get(), "Perfect Snare dt=+3 ms");
    EXPECT_EQ(h.read_settings(), settings_before); // "last_mid" still names good.mid
}

TEST(FrameTick, ReschedulesEvery16msAndWritesStats) {
    Harness h;
    App& app = h.start();
    // Start-up schedules exactly one tick 16 ms ahead.
    ASSERT_EQ(h.scheduler.pending.size(), 1u);
    EXPECT_EQ(h.scheduler.pending[0].delay_ms, 16);
    app.score = 504;
    app.combo = 2;
    app.max_combo = 2;
    app.hits = 2;
    h.scheduler.run_next();
    EXPECT_EQ(app.stats_var.get(), "Score: 504   Combo: 2   Max: 2   Hits: 2   Miss: 0");
    ASSERT_EQ(h.scheduler.pending.size(), 1u);
    EXPECT_EQ(h.scheduler.pending[0].delay_ms, 16);
    h.scheduler.advance(160);
    EXPECT_EQ(h.scheduler.pending.size(), 1u); // one tick scheduled at any time
}

TEST(FrameTick, QueuedStrokesAreJudgedInArrivalOrderAtTheirOwnTimes) {
    Harness h;
    App& app = h.start();
    app.chart.emplace();
    NoteEvent snare;
    snare.t = 1.0;
    snare.note = 38;
    snare.lane = 1;
    snare.channel = 9;
    app.chart->events.push_back(snare);
    app.start_ts = h.clock.t;
    // Both strokes wait in the queue; the first to arrive (0.09 s late) takes the note, the
    // second (on time) finds no open note left.
    app.evq.put(HitEvent{"hit", 38, h.clock.t + 1.09});
    app.evq.put(HitEvent{"hit", 38, h.clock.t + 1.0});
    h.clock.t += 5.0;
    h.scheduler.run_next();
    EXPECT_TRUE(app.evq.empty());
    EXPECT_EQ(app.chart->events[0].result, "Good");
    EXPECT_EQ(app.status_var.get(), "Extra hit Snare");
    EXPECT_EQ(app.stats_var.get(), "Score: 101   Combo: 0   Max: 1   Hits: 1   Miss: 0");
}

TEST(FrameTick, VisualTimeIsPlayPositionMinusDisplayDelay) {
    Harness h;
    App& app = h.start();
    app.audio_latency = 0.1;
    h.scheduler.run_next();
    EXPECT_DOUBLE_EQ(app._current_visual_time, -0.1); // stopped: position 0.0

    app.chart.emplace();
    app.start_ts = h.clock.t + 2.0;
    app.speed = 1.0;
    app.offset = 0.0;
    h.scheduler.run_next();
    EXPECT_NEAR(app._current_visual_time, -2.1, 1e-9);
}

TEST(FrameTick, PlayPositionIgnoresWallClockAndUsesOnlyDifferences) {
    Harness h;
    App& app = h.start();
    app.start_ts = 500.0;
    app.speed = 1.5;
    app.offset = 0.25;
    EXPECT_DOUBLE_EQ(app.play_position(502.0), 3.25);
    app.start_ts.reset();
    EXPECT_DOUBLE_EQ(app.play_position(502.0), 0.0);
}

TEST(FrameTick, OutputsOffLeaveLastCurAndSoundLaterSendsTheWholeSpan) {
    using midi::Message;
    Harness h;
    h.ports.outputs = {"Synth"};
    h.put_settings(R"({"led_enabled": false, "out_port": "Synth"})");
    App& app = h.start();
    MidiChart chart;
    for (const auto& [t, note] : {std::pair{0.0, 35}, {10.0, 36}, {29.9, 38}, {30.5, 42}}) {
        chart.full_events.push_back({t, Message::note_on(9, note, 100), 0});
    }
    app.chart = std::move(chart);
    app.play_mode.set("All instruments");
    app.start_ts = h.clock.t;
    h.clock.t = *app.start_ts + 30.0;
    app._tick();
    app.output_scheduler.pump();
    EXPECT_EQ(app._last_cur, 0.0);
    EXPECT_TRUE(h.ports.sent.empty());

    app.sound_on.set(true);
    app._toggle_sound();
    app._tick();
    app.output_scheduler.pump();
    std::vector<int> notes;
    for (const auto& sent : h.ports.sent) {
        notes.push_back(sent.msg.note());
    }
    EXPECT_EQ(notes, (std::vector<int>{36, 38}));
    EXPECT_DOUBLE_EQ(app._last_cur, 30.0);

    // Stopped: nothing goes out however far the clock runs.
    app.start_ts.reset();
    h.clock.t += 10.0;
    app._tick();
    app.output_scheduler.pump();
    EXPECT_EQ(h.ports.sent.size(), 2u);
}

TEST(FrameTick, ItemsOfOtherKindsAreDroppedSilently) {
    Harness h;
    App& app = h.start();
    app.evq.put(HitEvent{"noise", 36, 1.0});
    h.scheduler.run_next();
    EXPECT_TRUE(app.evq.empty());
    EXPECT_TRUE(h.host.console_lines.empty() ||
                h.host.console_lines.back().find("Frame tick") == std::string::npos);
}

TEST(StartUp, MissingIconPrintsConsoleLineAndGoesOn) {
    Harness h;
    h.host.icon_error = "cannot read";
    App& app = h.start();
    EXPECT_EQ(h.host.console_lines.front(), "Konnte App-Icon nicht setzen: cannot read");
    EXPECT_EQ(app.app_icon, path_to_utf8(h.dir.dirs().icon_dir / "app.ico"));
    EXPECT_EQ(h.host.builds, 1);
}

} // namespace
} // namespace tarvelo::testing
