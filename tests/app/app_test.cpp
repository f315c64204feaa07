#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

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
    EXPECT_EQ(app.fields().mid_choices.get(),
              (std::vector<std::string>{"A.mid", "Song.MID", "b.midi"}));
    EXPECT_EQ(app.fields().mid_var.get(), "A.mid"); // nothing chosen before: the first name
}

TEST(SongList, FirstStartCreatesTheFolderAndSaysWhereToPutSongs) {
    Harness h;
    h.ports.midi_available = true;
    App& app = h.start();
    const auto mid = h.dir.dirs().mid_dir;
    EXPECT_TRUE(std::filesystem::is_directory(mid));
    EXPECT_TRUE(app.fields().mid_choices.get().empty());
    // A later start-up step (LED Out warning, MIDI In) never rewrites the status line here.
    EXPECT_EQ(app.fields().status_var.get(),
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
    EXPECT_EQ(app.fields().mid_var.get(), "b.mid");
    app.choose_song("a.mid");
    app.refresh_songs();
    EXPECT_EQ(app.fields().mid_var.get(), "b.mid");
}

// With a song index the refresh reads only the folder's names and asks for a background pass;
// what the index brings fills the list in, and the settings' song is chosen once it is there.
TEST(SongList, FromTheIndexTheFolderIsListedAndTheIndexBringsTheRest) {
    Harness h;
    h.host.from_index = true;
    const auto mid = h.dir.dirs().mid_dir;
    std::filesystem::create_directories(mid);
    touch(mid / "b.mid");
    touch(mid / "A.mid");
    h.put_settings(R"({"last_mid": "Pack/Tune"})");
    App& app = h.start();
    EXPECT_EQ(app.fields().mid_choices.get(), (std::vector<std::string>{"A.mid", "b.mid"}));
    EXPECT_EQ(app.fields().mid_var.get(), "Pack/Tune");
    EXPECT_EQ(h.host.rescans, 1);

    const std::vector<IndexedSong> index = {
        {"b.mid", "b.mid", false, true},
        {"Pack/Tune", "Ann \xE2\x80\x94 Tune", true, false},
        {"Pack/groove.mid", "Pack/groove.mid", false, false},
        {"Other", "Ann \xE2\x80\x94 Tune", true, false},
        {"Solo", "Solo", true, true},
    };
    app.set_indexed_songs(index);
    EXPECT_EQ(app.fields().mid_choices.get(),
              (std::vector<std::string>{"A.mid", "b.mid \xE2\x99\xAA", "Pack/groove.mid",
                                        "Ann \xE2\x80\x94 Tune [Other]",
                                        "Ann \xE2\x80\x94 Tune [Pack/Tune]", "Solo \xE2\x99\xAA"}));
    EXPECT_EQ(app.fields().mid_var.get(), "Pack/Tune");
    // The background pass ends after the user chose: the choice stays.
    app.choose_song("A.mid");
    app.set_indexed_songs(index);
    EXPECT_EQ(app.fields().mid_var.get(), "A.mid");
    app.refresh_songs();
    EXPECT_EQ(app.fields().mid_var.get(), "Pack/Tune");
    EXPECT_EQ(h.host.rescans, 2);
}

// An empty folder says so at the refresh, as ever, and what the index brings later does not
// say it again over the later start-up steps; songs it brings take the hint back.
TEST(SongList, FromTheIndexAnEmptyFolderSaysWhereToPutSongsAtTheRefresh) {
    Harness h;
    h.host.from_index = true;
    App& app = h.start();
    const std::string put =
        "Put .mid in " + path_to_utf8(h.dir.dirs().mid_dir) + " and click \xF0\x9F\x94\x84.";
    EXPECT_EQ(app.fields().status_var.get(), put);
    app.set_indexed_songs({});
    EXPECT_EQ(app.fields().status_var.get(), put);
    app.set_indexed_songs({{"Pack/Tune", "Tune", true, false}});
    EXPECT_EQ(app.fields().mid_choices.get(), std::vector<std::string>{"Tune"});
    EXPECT_EQ(app.fields().mid_var.get(), "Pack/Tune");
    EXPECT_EQ(app.fields().status_var.get(), "");
}

// A hand-edited "last_mid" that leads out of the song folder counts as none: Load never reads
// a file elsewhere.
TEST(SongList, LastMidOutsideTheSongFolderCountsAsNone) {
    for (const char* name :
         {"../Tarvelo.json", "/etc/passwd", "sub/../sub/a.mid", "sub//a.mid", "/sub/a.mid", "..",
          ".", "..\\Tarvelo.json"}) {
        SCOPED_TRACE(name);
        Harness h;
        std::filesystem::create_directories(h.dir.dirs().mid_dir / "sub");
        touch(h.dir.dirs().mid_dir / "sub" / "a.mid");
        h.put_settings(nlohmann::json{{"last_mid", name}}.dump());
        App& app = h.start();
        EXPECT_EQ(app.fields().mid_var.get(), "");
        app.load_song();
        ASSERT_FALSE(h.host.boxes.empty());
        EXPECT_EQ(h.host.boxes.back().text, "No file chosen.");
        EXPECT_FALSE(app.song().chart.has_value());
    }
}

TEST(SongList, MissingLastMidStaysShownAndLoadFails) {
    Harness h;
    const auto mid = h.dir.dirs().mid_dir;
    std::filesystem::create_directories(mid);
    touch(mid / "a.mid");
    h.put_settings(R"({"last_mid": "gone.mid"})");
    App& app = h.start();
    EXPECT_EQ(app.fields().mid_var.get(), "gone.mid");
    app.load_song();
    ASSERT_FALSE(h.host.boxes.empty());
    EXPECT_EQ(h.host.boxes.back().kind, "error");
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_FALSE(app.song().chart.has_value());
}

TEST(SongLoad, NothingChosenShowsInfoBox) {
    Harness h;
    App& app = h.start();
    app.choose_song("");
    h.host.boxes.clear();
    app.load_song();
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
    app.choose_song("groove.mid");
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_EQ(app.fields().status_var.get(),
              "Active file: groove.mid \xE2\x80\x94 Events: 412, L\xC3\xA4nge: 83.0s");
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{1}));
    EXPECT_NE(h.read_settings().find("\"last_mid\": \"groove.mid\""), std::string::npos);
}

// A song of a nested folder is known by its names below the song folder, in "last_mid" too.
TEST(SongLoad, ANestedSongLoadsAndIsChosenAgainByItsKey) {
    Harness h;
    std::filesystem::create_directories(h.dir.dirs().mid_dir / "Pack");
    h.put_song("Pack/groove.mid", build_song({SongTrack{}, drum_track(4)}));
    h.put_settings(R"({"last_mid": "Pack/groove.mid"})");
    App& app = h.start();
    EXPECT_EQ(app.fields().mid_var.get(), "Pack/groove.mid");
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_EQ(app.fields().status_var.get().rfind("Active file: Pack/groove.mid \xE2\x80\x94", 0), 0u);
    EXPECT_NE(h.read_settings().find("\"last_mid\": \"Pack/groove.mid\""), std::string::npos);
}

TEST(SongLoad, ChannelNineWinsOverSheerNumbersAndReloadResetsChoices) {
    Harness h;
    h.put_song("s.mid", build_song({SongTrack{}, drum_track(200, 38, 0), drum_track(50, 36, 9)}));
    App& app = h.start();
    app.choose_song("s.mid");
    app.load_song();
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{2}));

    app.choose_tracks({1, 2}, {0});
    h.click_lanes({38});
    ASSERT_EQ(app.song().muted_notes, (std::set<int>{38}));
    app.load_song();
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{2}));
    EXPECT_TRUE(app.song().muted_tracks.empty());
    EXPECT_TRUE(app.song().muted_notes.empty());
}

TEST(SongLoad, SongWithoutLaneNotesLoadsWithEmptyDrumTracks) {
    Harness h;
    SongTrack melody;
    melody.events.push_back({0, midi::Message::note_on(0, 60, 100)});
    h.put_song("m.mid", build_song({melody}));
    App& app = h.start();
    app.choose_song("m.mid");
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_TRUE(app.song().drum_tracks.empty());
    EXPECT_NE(app.fields().status_var.get().find("Events: 0,"), std::string::npos);
}

// A file that keeps every channel in one track: the drum channel's notes are the drums, judged,
// drawn and lit; the melody plays as the song. Its status line is the one of any song.
TEST(SongLoad, AFileInOneTrackIsJudgedAndPlayedOnItsDrumChannel) {
    const std::filesystem::path fixtures = std::filesystem::path(TARVELO_FIXTURES_DIR) / "chart";
    Harness h;
    h.ports.outputs = {"Synth", "LEDOut"};
    h.put_settings(R"({"out_port": "Synth", "led_port": "LEDOut", "sound_on": true,
                       "led_enabled": true, "preroll_sec": 0.0, "play_mode": "All except drums"})");
    h.put_song("band.mid", read_file_bytes(fixtures / "format0_melody_drums.mid"));
    App& app = h.start();
    app.choose_song("band.mid");
    app.load_song();
    EXPECT_EQ(app.fields().status_var.get(),
              "Active file: band.mid \xE2\x80\x94 Events: 20, L\xC3\xA4nge: 2.0s");

    app.start();
    const double start = *app.timing().start_ts;
    h.strike(48, start + 0.125); // the melody's first note, a Tom 1 if it were a drum
    h.strike(42, start + 0.25);
    h.clock.t = start + 2.5;
    h.tick();
    h.pump();
    EXPECT_EQ(app.counters().hits, 1);
    EXPECT_EQ(app.counters().combo, 1);
    std::map<std::string, std::set<int>> channels; // by port
    for (const auto& sent : h.ports.sent) {
        if (sent.msg.is_note_on()) {
            channels[sent.port].insert(sent.msg.channel());
        }
    }
    EXPECT_EQ(channels["Synth"], (std::set<int>{0})); // all except drums: the melody alone
    EXPECT_EQ(channels["LEDOut"], (std::set<int>{9}));
}

TEST(SongLoad, WithoutADrumChannelTheStatusLineSaysWhichTrackWasTaken) {
    Harness h;
    h.put_song("piano.mid", read_file_bytes(std::filesystem::path(TARVELO_FIXTURES_DIR) /
                                            "chart" / "format0_piano.mid"));
    App& app = h.start();
    app.choose_song("piano.mid");
    app.load_song();
    EXPECT_EQ(app.fields().status_var.get(),
              "Active file: piano.mid \xE2\x80\x94 Events: 8, L\xC3\xA4nge: 2.0s \xE2\x80\x94 no "
              "drum channel found, drums from track 0 \"Piano\"");
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{0}));
}

TEST(SongLoad, FailedLoadKeepsEverything) {
    Harness h;
    h.put_song("good.mid", build_song({SongTrack{}, drum_track(8)}));
    h.put_song("bad.mid", {'M', 'T', 'h', 'd', 0, 0});
    App& app = h.start();
    app.choose_song("good.mid");
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    app.choose_tracks({0, 1}, {1});
    h.click_lanes({36});
    // A Perfect on the snare at 0.0 s.
    app.type_into(Field::preroll, "0");
    app.start();
    h.strike(38, *app.timing().start_ts + 0.003);
    h.tick();
    const long long score = app.counters().score;
    ASSERT_GT(score, 0);
    ASSERT_EQ(app.fields().status_var.get(), "Perfect Snare dt=+3 ms");
    const std::string settings_before = h.read_settings();
    const std::size_t events_before = app.song().chart->events.size();

    app.choose_song("bad.mid");
    app.load_song();
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_FALSE(h.host.boxes.back().text.empty());
    EXPECT_EQ(app.song().chart->events.size(), events_before);
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{0, 1}));
    EXPECT_EQ(app.song().muted_tracks, (std::set<int>{1}));
    EXPECT_EQ(app.song().muted_notes, (std::set<int>{36}));
    EXPECT_EQ(app.counters().score, score);
    EXPECT_EQ(app.fields().status_var.get(), "Perfect Snare dt=+3 ms");
    EXPECT_EQ(h.read_settings(), settings_before); // "last_mid" still names good.mid
}

TEST(FrameTick, ReschedulesEvery16msAndWritesStats) {
    Harness h;
    App& app = h.start();
    // Start-up schedules exactly one tick 16 ms ahead.
    ASSERT_EQ(h.scheduler.pending.size(), 1u);
    EXPECT_EQ(h.scheduler.pending[0].delay_ms, 16);
    // A Perfect and a Great from zero.
    h.load_notes({{1.0, 38}, {2.0, 38}});
    app.type_into(Field::preroll, "0");
    app.start();
    h.strike(38, *app.timing().start_ts + 1.0);
    h.strike(38, *app.timing().start_ts + 2.04);
    h.scheduler.run_next();
    EXPECT_EQ(app.fields().stats_var.get(), "Score: 504   Combo: 2   Max: 2   Hits: 2   Miss: 0");
    ASSERT_EQ(h.scheduler.pending.size(), 1u);
    EXPECT_EQ(h.scheduler.pending[0].delay_ms, 16);
    h.scheduler.advance(160);
    EXPECT_EQ(h.scheduler.pending.size(), 1u); // one tick scheduled at any time
}

TEST(FrameTick, QueuedStrokesAreJudgedInArrivalOrderAtTheirOwnTimes) {
    Harness h;
    App& app = h.start();
    h.load_notes({{1.0, 38}});
    app.type_into(Field::preroll, "0");
    app.start();
    // Both strokes wait in the queue; the first to arrive (0.09 s late) takes the note, the
    // second (on time) finds no open note left.
    h.strike(38, h.clock.t + 1.09);
    h.strike(38, h.clock.t + 1.0);
    h.clock.t += 5.0;
    h.scheduler.run_next();
    EXPECT_TRUE(app.evq().empty());
    EXPECT_EQ(app.song().chart->events[0].result, "Good");
    EXPECT_EQ(app.fields().status_var.get(), "Extra hit Snare");
    EXPECT_EQ(app.fields().stats_var.get(), "Score: 101   Combo: 0   Max: 1   Hits: 1   Miss: 0");
}

TEST(FrameTick, VisualTimeIsPlayPositionMinusDisplayDelay) {
    Harness h;
    h.put_settings(R"({"sync_ms": 100})");
    App& app = h.start();
    h.tick();
    EXPECT_DOUBLE_EQ(app.display()._current_visual_time, -0.1); // stopped: position 0.0

    h.load_notes({{1.0, 38}});
    app.start(); // a pre-roll of 2 s at speed 1.0 and offset 0
    h.tick();
    EXPECT_NEAR(app.display()._current_visual_time, -2.1, 1e-9);
}

TEST(FrameTick, PlayPositionIgnoresWallClockAndUsesOnlyDifferences) {
    Harness h;
    App& app = h.start();
    h.load_notes({{1.0, 38}});
    app.type_into(Field::tempo, "150");
    app.type_into(Field::offset, "250");
    app.type_into(Field::preroll, "0");
    h.clock.t = 500.0;
    app.start();
    EXPECT_DOUBLE_EQ(app.play_position(502.0), 3.25);
    app.stop();
    EXPECT_DOUBLE_EQ(app.play_position(502.0), 0.0);
}

TEST(FrameTick, OutputsOffLeaveLastCurAndSoundLaterSendsTheWholeSpan) {
    using midi::Message;
    Harness h;
    h.ports.outputs = {"Synth"};
    h.put_settings(R"({"led_enabled": false, "out_port": "Synth", "preroll_sec": 0.0,
                       "play_mode": "All instruments"})");
    App& app = h.start();
    h.load_notes({{0.0, 49}, {10.0, 36}, {29.9, 38}, {30.5, 42}});
    app.start();
    const double last_at_start = h.last_cur();
    h.clock.t = *app.timing().start_ts + 30.0;
    h.tick();
    h.pump();
    EXPECT_EQ(h.last_cur(), last_at_start);
    EXPECT_TRUE(h.ports.sent.empty());

    const auto notes_sent = [&h] {
        std::vector<int> notes;
        for (const auto& sent : h.ports.sent) {
            if (sent.msg.is_note()) {
                notes.push_back(sent.msg.note());
            }
        }
        return notes;
    };
    app.switch_sound(true);
    h.tick();
    h.pump();
    EXPECT_EQ(notes_sent(), (std::vector<int>{49, 36, 38})) << "the song so far at once";
    EXPECT_DOUBLE_EQ(h.last_cur(), 30.0);

    // Stopped: nothing goes out however far the clock runs.
    app.stop();
    h.clock.t += 10.0;
    h.tick();
    h.pump();
    EXPECT_EQ(notes_sent().size(), 3u);
}

TEST(FrameTick, ItemsOfOtherKindsAreDroppedSilently) {
    Harness h;
    App& app = h.start();
    app.evq().put(HitEvent{"noise", 36, 1.0});
    h.scheduler.run_next();
    EXPECT_TRUE(app.evq().empty());
    EXPECT_TRUE(h.host.console_lines.empty() ||
                h.host.console_lines.back().find("Frame tick") == std::string::npos);
}

TEST(StartUp, MissingIconPrintsConsoleLineAndGoesOn) {
    Harness h;
    h.host.icon_error = "cannot read";
    App& app = h.start();
    EXPECT_EQ(h.host.console_lines.front(), "Konnte App-Icon nicht setzen: cannot read");
    EXPECT_EQ(app.fields().app_icon, path_to_utf8(h.dir.dirs().icon_dir / "app.ico"));
    EXPECT_EQ(h.host.builds, 1);
}

} // namespace
} // namespace tarvelo::testing
