// The play-through alone, over a rig of fakes: what each frame step reports (position, a pass
// over, the song over), and the song leaving through the rig's scheduler as the step hands it on.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/song_builder.h"
#include "tests/support/fakes.h"
#include "trainer/kit/kit_map.h"
#include "trainer/midi_io/rig.h"
#include "trainer/playback/playback.h"

namespace tarvelo::testing {
namespace {

// Four snare strokes a quarter note apart at 120 BPM: chart times 0.0, 0.5, 1.0 and 1.5.
MidiChart four_snares() {
    const auto bytes = build_song({drum_track(4, 38)});
    return MidiChart::load_from_bytes(bytes);
}

struct PlaybackOverFakes : ::testing::Test {
    PlaybackOverFakes() {
        ports.outputs = {"Synth"};
        playback.load(four_snares(), "snares.mid", "snares.mid", 0.0);
    }
    PlaybackStep tick_at(double t) {
        clock.t = t;
        return playback.tick(t, kit);
    }
    int note_ons_sent() const {
        return static_cast<int>(std::count_if(ports.sent.begin(), ports.sent.end(), [](auto& s) {
            return s.msg.is_note_on();
        }));
    }

    FakeClock clock;
    FakePorts ports;
    OutputPump pump;
    Rig rig{clock, &pump};
    BoundString status;
    KitMap kit;
    Playback playback{clock, rig, nullptr, status};
};

TEST_F(PlaybackOverFakes, AStepJudgesTheQueuedStrokesAndSaysOnceWhenTheSongIsOver) {
    PlaybackStep step = tick_at(1000.2);
    EXPECT_EQ(step.position, 0.0) << "stopped";
    EXPECT_FALSE(step.song_over);

    clock.t = 1000.0;
    playback.start(0.0, std::nullopt, 100);
    // The stroke is met at its own time stamp, not at the step that takes it.
    rig.evq.put(HitEvent{"hit", 38, 1000.5, 0});
    step = tick_at(1000.6);
    EXPECT_NEAR(step.position, 0.6, 1e-9);
    EXPECT_EQ(playback.judging().scoreboard.counters.hits, 1);
    EXPECT_EQ(status.get(), "Perfect Snare dt=+0 ms") << "its verdict on the status line";
    EXPECT_FALSE(step.song_over || step.pass_over);

    // Over two seconds after the last note.
    EXPECT_FALSE(tick_at(1003.4).song_over);
    EXPECT_TRUE(tick_at(1003.6).song_over);
    const auto result = playback.take_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->song, "snares.mid");
    EXPECT_FALSE(playback.take_result()) << "a result is taken once";
}

TEST_F(PlaybackOverFakes, APassIsOverOnceItsLastNotesCanNoLongerBeStruckAndTheNextCountsIn) {
    playback.start(1.0, TimeSpan{0.5, 1.5}, 80);
    ASSERT_TRUE(playback.loop_run().active);
    EXPECT_EQ(playback.loop_run().pass, 1);
    EXPECT_EQ(playback.loop_run().trainer.tempo, 80);
    EXPECT_FALSE(playback.loop_run().clicks.empty()) << "a count-in within the pre-roll";
    EXPECT_NEAR(tick_at(1001.0).position, 0.5, 1e-9) << "the pass begins at the section";

    // The section ends at 1.5; its notes can be struck until 0.15 s later.
    EXPECT_FALSE(tick_at(1002.1).pass_over);
    PlaybackStep step = tick_at(1002.2);
    EXPECT_TRUE(step.pass_over);
    EXPECT_FALSE(step.song_over) << "a loop never runs to the song's end";

    playback.next_pass();
    EXPECT_EQ(playback.loop_run().pass, 2);
    step = tick_at(1002.2);
    EXPECT_NEAR(step.position, -0.5, 1e-9) << "the pre-roll again, before the section";
    EXPECT_FALSE(step.pass_over);

    playback.stop();
    step = tick_at(1003.0);
    EXPECT_FALSE(playback.loop_run().active);
    EXPECT_EQ(step.position, 0.0);
    EXPECT_FALSE(step.pass_over || step.song_over);
}

TEST_F(PlaybackOverFakes, TheSongLeavesThroughTheRigUntilALaneMuteOrStop) {
    OutputSlot& sound = rig.output(PortRole::audio_out);
    playback.change_outputs([&] {
        sound.on.set(true);
        sound.open(ports, "Synth");
    });
    playback.set_routing(PlayMode::drums_only, false);
    playback.start(0.0, std::nullopt, 100);
    tick_at(1000.6);
    pump.pump();
    EXPECT_EQ(note_ons_sent(), 2) << "the strokes at 0.0 and 0.5";

    EXPECT_TRUE(playback.toggle_lane_mute(38));
    tick_at(1001.1);
    pump.pump();
    EXPECT_EQ(note_ons_sent(), 2) << "the muted snare at 1.0 stays silent";
    EXPECT_FALSE(playback.toggle_lane_mute(38));

    playback.stop();
    const auto after_stop = ports.sent.size();
    EXPECT_TRUE(std::any_of(ports.sent.begin(), ports.sent.end(), [](auto& s) {
        return s.msg == midi::Message::control_change(0, 123, 0);
    })) << "All Notes Off";
    tick_at(1002.0);
    pump.pump();
    EXPECT_EQ(ports.sent.size(), after_stop) << "nothing follows the All Notes Off";
}

} // namespace
} // namespace tarvelo::testing
