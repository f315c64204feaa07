// The trainer against a real MIDI server: each test starts a private JACK server with the
// dummy driver and plays the devices through virtual ports named like real ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/app/song_builder.h"
#include "tests/midi_io/jack_rig.h"
#include "trainer/midi_io/midi_system.h"

namespace tarvelo::testing {
namespace {

using midi::Message;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const Message& m) {
    return m.to_bytes();
}

std::vector<Bytes> all_notes_off() {
    std::vector<Bytes> out;
    for (int ch = 0; ch < 16; ++ch) {
        out.push_back(bytes(Message::control_change(ch, 123, 0)));
    }
    return out;
}

// The synthesizer, the light controller and a decoy port listed before each of them.
struct Devices {
    SendingDevice keys{"USB Keys", "Keys MIDI 1"};
    SendingDevice kit{"Roland TD-17", "Roland TD-17 MIDI 1"};
    ReceivingDevice through{"Midi Through", "Midi Through Port-0"};
    ReceivingDevice synth{"GS Synth", "Microsoft GS Wavetable Synth"};
    ReceivingDevice lights{"Teensy", "Teensy LEDOut"};
};

// Track 0: piano on channel 0 with a program change and a note at 0.0 s. Track 1: drums on
// channel 9, one note every quarter (0.5 s at the default tempo): 36, 46, 40, 59, 57.
std::vector<std::uint8_t> song() {
    SongTrack piano;
    piano.events = {{0, Message::program_change(0, 5)},
                    {0, Message::note_on(0, 60, 90)},
                    {480, Message::note_on(0, 60, 0)}};
    SongTrack drums;
    int tick = 0;
    for (int note : {36, 46, 40, 59, 57}) {
        drums.events.push_back({static_cast<std::uint32_t>(tick), Message::note_on(9, note, 100)});
        tick += 480;
    }
    return build_song({piano, drums});
}

// The trainer with Sound and LED Out on, no pre-roll, and the song loaded.
App& start_with_song(JackTrainer& t) {
    t.put_song("song.mid", song());
    App& app = t.start(R"({"last_mid": "song.mid", "preroll_sec": 0.0, "sound_on": true})");
    app.load_song();
    return app;
}

// Mutes exactly these lanes by clicks on the highway.
void mute_lanes(App& app, const std::set<int>& notes) {
    app.repaint();
    for (int lane = 0; lane < static_cast<int>(LANE_ORDER.size()); ++lane) {
        const int note = LANE_ORDER[static_cast<std::size_t>(lane)];
        if (notes.contains(note) != app.song().muted_notes.contains(note)) {
            const LaneRect r = app.display().lane_hit_regions.at(lane);
            app.click_canvas((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        }
    }
}

// Plays the whole song in two ticks (0.0 s, then 3 s later) and stops.
void play_through(JackTrainer& t) {
    App& app = *t.app;
    t.clock.t = t.clock.t + 1.0;
    app.start();
    t.tick_and_pump();
    t.clock.t = t.clock.t + 3.0;
    t.tick_and_pump();
    app.stop();
}

TEST(JackPorts, PreferencesOpenTheKitTheSynthAndTheLights) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    App& app = t.start(R"({"sound_on": true})");
    ASSERT_TRUE(t.ports->available());
    // JACK lists ports as "client:port"; the preferences look for words inside the names.
    EXPECT_THAT(app.rig().kit.in_port_name, HasSubstr("Roland TD-17 MIDI 1"));
    EXPECT_THAT(app.rig().output(PortRole::audio_out).name.get(),
                HasSubstr("Microsoft GS Wavetable Synth"));
    EXPECT_THAT(app.rig().output(PortRole::led_out).name.get(), HasSubstr("Teensy LEDOut"));
    EXPECT_NE(app.rig().kit.in_port(), nullptr);
    EXPECT_NE(app.rig().output(PortRole::audio_out).port, nullptr);
    EXPECT_NE(app.rig().output(PortRole::led_out).port, nullptr);
    EXPECT_THAT(t.host.boxes, IsEmpty());
    const auto& lines = t.host.console_lines;
    auto line_starting = [&](const std::string& start) {
        for (const auto& l : lines) {
            if (l.rfind(start, 0) == 0) {
                return l;
            }
        }
        return std::string();
    };
    EXPECT_THAT(line_starting("Available MIDI In ports: ['"), HasSubstr("Roland TD-17 MIDI 1'"));
    EXPECT_THAT(line_starting("Available MIDI Out ports: ['"),
                HasSubstr("Microsoft GS Wavetable Synth'"));
    EXPECT_THAT(lines, ::testing::Contains("Opening MIDI In: " + app.rig().kit.in_port_name));
}

TEST(JackPorts, StrokesFromTheKitBecomeHitsOfTheirNotes) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    t.put_song("drums.mid", song());
    App& app = t.start(R"({"last_mid": "drums.mid", "preroll_sec": 0.0})");
    ASSERT_NE(app.rig().kit.in_port(), nullptr);
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    app.start();

    // Note 40 is the snare's rim: it plays the snare lane, whose note sits at 1.0 s.
    t.clock.t = *app.timing().start_ts + 1.0;
    dev.keys.send({0x99, 38, 100}); // another device: not the chosen input
    dev.kit.send({0x89, 40, 0});    // not a stroke
    dev.kit.send({0x99, 40, 100});
    const double deadline = steady_seconds() + 2.0;
    while (app.evq().empty() && steady_seconds() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    t.tick_and_pump();
    EXPECT_EQ(app.counters().hits, 1);
    const auto& events = app.song().chart->events;
    auto snare =
        std::find_if(events.begin(), events.end(), [](const NoteEvent& e) { return e.note == 38; });
    ASSERT_NE(snare, events.end());
    EXPECT_TRUE(snare->judged);
    EXPECT_EQ(snare->result, "Perfect");
    EXPECT_TRUE(app.evq().empty());
}

struct ModeCase {
    const char* mode;
    std::set<int> muted_tracks;
    std::set<int> muted_notes;
    std::vector<Message> audio;
};

TEST(JackPorts, AudioOutByPlayModeTrackMutesAndLaneMutesFromZero) {
    REQUIRE_JACK(server);
    const Message pc = Message::program_change(0, 5);
    const Message piano_on = Message::note_on(0, 60, 90);
    const Message piano_off = Message::note_off(0, 60, 0);
    auto drum = [](int n) { return Message::note_on(9, n, 100); };
    const std::vector<ModeCase> cases = {
        {"Drums only", {}, {}, {drum(36), drum(46), drum(38), drum(59), drum(57)}},
        {"All instruments",
         {},
         {},
         {pc, piano_on, drum(36), piano_off, drum(46), drum(38), drum(59), drum(57)}},
        {"All except drums", {}, {}, {pc, piano_on, piano_off}},
        {"All instruments", {0}, {}, {drum(36), drum(46), drum(38), drum(59), drum(57)}},
        {"All instruments", {}, {46, 38}, {pc, piano_on, drum(36), piano_off, drum(59), drum(57)}},
    };
    Devices dev;
    JackTrainer t;
    App& app = start_with_song(t);
    ASSERT_NE(app.rig().output(PortRole::audio_out).port, nullptr);
    ASSERT_NE(app.rig().output(PortRole::led_out).port, nullptr);
    ASSERT_EQ(app.song().drum_tracks, std::set<int>{1});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " muted tracks " +
                     ::testing::PrintToString(c.muted_tracks) + " muted lanes " +
                     ::testing::PrintToString(c.muted_notes));
        dev.synth.clear();
        dev.lights.clear();
        app.choose_play_mode(c.mode);
        app.choose_tracks(app.song().drum_tracks, c.muted_tracks);
        mute_lanes(app, c.muted_notes);
        play_through(t);
        std::vector<Bytes> expected;
        for (const auto& m : c.audio) {
            expected.push_back(bytes(m));
        }
        for (const auto& b : all_notes_off()) {
            expected.push_back(b);
        }
        EXPECT_THAT(bytes_of(dev.synth.wait_for(expected.size())), ElementsAreArray(expected));
        // The lights take the drum notes folded, whatever the mode and the mutes.
        std::vector<Bytes> lit = {bytes(drum(36)), bytes(drum(42)), bytes(drum(38)),
                                  bytes(drum(51))};
        for (const auto& b : all_notes_off()) {
            lit.push_back(b);
        }
        EXPECT_THAT(bytes_of(dev.lights.wait_for(lit.size())), ElementsAreArray(lit));
        EXPECT_EQ(dev.synth.settle().size(), expected.size());
        EXPECT_THAT(dev.through.settle(0.0), IsEmpty());
    }
}

TEST(JackPorts, StopSilencesBothPortsInOrder) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    App& app = t.start(R"({"sound_on": true})");
    ASSERT_NE(app.rig().output(PortRole::audio_out).port, nullptr);
    ASSERT_NE(app.rig().output(PortRole::led_out).port, nullptr);
    app.stop();
    EXPECT_THAT(bytes_of(dev.synth.wait_for(16)), ElementsAreArray(all_notes_off()));
    EXPECT_THAT(bytes_of(dev.lights.wait_for(16)), ElementsAreArray(all_notes_off()));
}

// The program's own path: the output thread sends each event when it falls due, with no frame
// tick at all, and Stop's All Notes Off comes last.
TEST(JackPorts, TheSongLeavesOnTimeWithoutTicksAndStopSilencesIt) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    t.put_song("song.mid", song());
    App& app = t.start_on_time(
        R"({"last_mid": "song.mid", "preroll_sec": 0.0, "sound_on": true, "play_mode": "All instruments"})");
    app.load_song();
    app.start();
    const double start = *app.timing().start_ts;
    // Program change, piano note and kick at 0.0 s, the piano's note-off at 0.5 s with the
    // open hi-hat, the rim shot at 1.0 s.
    const auto got = dev.synth.wait_for(6, 3.0);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[3].bytes, bytes(Message::note_off(0, 60, 0)));
    EXPECT_EQ(got[5].bytes, bytes(Message::note_on(9, 38, 100)));
    EXPECT_GE(got[5].at, start + 1.0) << "never before its time";
    dev.synth.clear();
    app.stop();
    EXPECT_THAT(bytes_of(dev.synth.wait_for(16)), ElementsAreArray(all_notes_off()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // past 59 at 1.5 s, 57 at 2.0 s
    EXPECT_EQ(dev.synth.settle().size(), 16u) << "nothing after the All Notes Off";
}

TEST(JackPorts, LoadingASongDuringPlaySilencesTheOpenPorts) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    App& app = start_with_song(t);
    app.choose_play_mode("Drums only");
    app.start();
    t.tick_and_pump(); // the kick at 0.0 s starts sounding
    ASSERT_THAT(bytes_of(dev.synth.wait_for(1)), ElementsAre(bytes(Message::note_on(9, 36, 100))));
    // The same kick lights up on its own port; it must not be taken for a later message.
    ASSERT_THAT(bytes_of(dev.lights.wait_for(1)), ElementsAre(bytes(Message::note_on(9, 36, 100))));
    dev.synth.clear();
    dev.lights.clear();

    app.load_song();
    EXPECT_FALSE(app.timing().start_ts.has_value());
    EXPECT_THAT(bytes_of(dev.synth.wait_for(16)), ElementsAreArray(all_notes_off()));
    EXPECT_THAT(bytes_of(dev.lights.wait_for(16)), ElementsAreArray(all_notes_off()));

    // A load while stopped has nothing to silence.
    dev.synth.clear();
    app.load_song();
    EXPECT_THAT(dev.synth.settle(), IsEmpty());
}

TEST(JackPorts, AnUnpluggedSynthIsSilentlyLostWhileTheLightsGoOn) {
    REQUIRE_JACK(server);
    Devices dev;
    JackTrainer t;
    App& app = start_with_song(t);
    app.start();
    t.tick_and_pump();
    ASSERT_EQ(dev.synth.wait_for(1).size(), 1u);

    dev.synth.unplug();
    EXPECT_EQ(name_containing(t.ports->output_names(), "Microsoft GS Wavetable"), "");
    dev.lights.clear();
    t.clock.t = t.clock.t + 3.0;
    t.tick_and_pump();
    app.stop();
    EXPECT_NE(app.rig().output(PortRole::audio_out).port,
              nullptr); // still open, sending into the void
    std::vector<Bytes> lit = {bytes(Message::note_on(9, 42, 100)),
                              bytes(Message::note_on(9, 38, 100)),
                              bytes(Message::note_on(9, 51, 100))};
    for (const auto& b : all_notes_off()) {
        lit.push_back(b);
    }
    EXPECT_THAT(bytes_of(dev.lights.wait_for(lit.size())), ElementsAreArray(lit));
    app.switch_sound(false);
    EXPECT_EQ(app.rig().output(PortRole::audio_out).port, nullptr);
}

TEST(JackPorts, WithoutAnyMidiSystemTheTrainerStillRuns) {
    // No JACK server under this name; ALSA is only left out where its sequencer exists.
    point_jack_at_nowhere();
    const bool alsa = std::filesystem::exists("/dev/snd/seq");
    JackTrainer t;
    std::ofstream(t.dir.path() / "Tarvelo.json") << R"({"sound_on": true, "in_port": "Kit"})";
    t.ports = alsa ? JackMidiPorts::create() : open_midi_ports();
    ASSERT_FALSE(t.ports->available());
    EXPECT_THAT(t.ports->input_names(), IsEmpty());
    EXPECT_THROW(t.ports->open_output("Synth"), PortError);
    t.app = std::make_unique<App>(
        AppEnv{t.dir.dirs(), t.clock, t.scheduler, *t.ports, t.host, &t.output});
    App& app = *t.app;
    EXPECT_THAT(t.host.console_lines,
                ::testing::Contains("MIDI support unavailable - MIDI input skipped."));
    ASSERT_EQ(t.host.boxes.size(), 2u); // LED Out, then Sound
    EXPECT_EQ(t.host.boxes[0].title, "MIDI");
    EXPECT_EQ(t.host.boxes[1].title, "MIDI");
    EXPECT_FALSE(app.rig().output(PortRole::audio_out).on.get());
    EXPECT_FALSE(app.rig().output(PortRole::led_out).on.get());
    app.open_port_dialog();
    EXPECT_EQ(t.host.boxes.size(), 3u);
    EXPECT_THAT(t.host.dialogs, IsEmpty());
    t.tick_and_pump();
    app.stop();
    EXPECT_EQ(app.rig().kit.in_port_name, "");
}

} // namespace
} // namespace tarvelo::testing
