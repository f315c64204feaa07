// A song's recording through the App, rendered to memory: it plays with the chart from Start
// and at every loop pass, stretched by the tempo, the play position following it; Stop
// silences it, and a damaged file leaves the song playing over MIDI with a status line.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/own_audio_rig.h"
#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"

namespace tarvelo::testing {
namespace {

using ::testing::HasSubstr;

constexpr int SNARE = 38;
constexpr const char* PLAIN =
    R"({"out_port": "Synth", "sound_on": true, "led_enabled": false, "preroll_sec": 0.5,
        "play_mode": "All instruments"})";
// Clicks in the recording are heard within this much of their chart time.
constexpr double CLICK_SLACK_S = 0.002;
constexpr double STRETCHED_SLACK_S = 0.010;

// The rig with a song of a few snares and a recording beside it.
struct SongAudioRig : OwnAudioRig {
    explicit SongAudioRig(const std::vector<float>& recording) {
        h.ports.outputs = {"Synth"};
        h.put_settings(PLAIN);
        start();
        write_sound(h.dir.dirs().mid_dir / "song.wav", WAV, static_cast<int>(RATE), 1, recording);
        h.load_notes({{0.5, SNARE}, {2.5, SNARE}, {4.5, SNARE}}, "song.mid");
        run_for(0.05);
    }
    // The clock readings at which the rendered output holds a click: the loudest frame of
    // each (a stretched click rings a little before and after it).
    std::vector<double> heard_clicks() const {
        const std::vector<float>& left = output->left();
        std::vector<double> at;
        for (std::int64_t frame : onsets(left, 0.1f, 4800)) {
            const std::int64_t end = std::min<std::int64_t>(frame + 2400, std::ssize(left));
            for (std::int64_t i = frame; i < end; ++i) {
                frame = std::abs(left[i]) > std::abs(left[frame]) ? i : frame;
            }
            at.push_back(output_start + static_cast<double>(frame) / RATE);
        }
        return at;
    }
};

TEST(SongRecording, PlaysWithTheChartAtTheTempoAndThePositionFollowsIt) {
    for (const int tempo : {100, 50}) {
        SCOPED_TRACE(tempo);
        SongAudioRig rig(clicks(6.0, static_cast<int>(RATE), {0.5, 2.5}));
        App& app = rig.h.app();
        ASSERT_NE(rig.audio.song_audio(), nullptr);
        app.type_into(Field::tempo, std::to_string(tempo));
        app.start();
        const PlayTiming timing = app.timing();
        rig.run_for(0.5 + 3.0 * 100 / tempo);

        const std::vector<double> heard = rig.heard_clicks();
        ASSERT_EQ(heard.size(), 2u);
        // In chart time; the stretcher places a click within a few milliseconds.
        const double slack = tempo == 100 ? CLICK_SLACK_S : STRETCHED_SLACK_S;
        EXPECT_NEAR(timing.position(heard[0]), 0.5, slack);
        EXPECT_NEAR(timing.position(heard[1]), 2.5, slack);
        // The song's notes still go out over MIDI.
        EXPECT_FALSE(rig.h.ports.sent.empty());
    }
}

TEST(SongRecording, ThePositionFollowsASoundCardWhoseClockRunsFast) {
    OwnAudioRig rig;
    rig.drift = 0.005; // far more than a real crystal's, to be seen in seconds
    rig.h.ports.outputs = {"Synth"};
    rig.h.put_settings(PLAIN);
    App& app = rig.start();
    write_sound(rig.h.dir.dirs().mid_dir / "song.wav", WAV, static_cast<int>(RATE), 1,
                tone(440.0, 8.0, static_cast<int>(RATE)));
    rig.h.load_notes({{0.5, SNARE}, {6.0, SNARE}}, "song.mid");
    app.start();
    rig.run_for(4.5);
    ASSERT_TRUE(rig.audio.song_audio()->following());
    // Four seconds in, the recording is 20 ms ahead of the steady clock; the highway and the
    // judging go with the recording.
    rig.h.tick();
    const double heard = app.display()._current_visual_time;
    EXPECT_NEAR(heard - app.play_position(rig.h.clock.t), 4.0 * rig.drift, 0.003);
    const PlayTiming followed = rig.audio.timing(app.timing());
    EXPECT_NEAR(followed.position(rig.h.clock.t), heard, 0.003);
}

TEST(SongRecording, EveryLoopPassStartsTheRecordingAtTheSection) {
    SongAudioRig rig(clicks(6.0, static_cast<int>(RATE), {0.5, 2.5, 4.5}));
    App& app = rig.h.app();
    LoopSettings loop = app.fields().loop.get();
    ASSERT_TRUE(loop.in_bars);
    loop.on = true;
    loop.from = 2; // chart seconds 2 to 4 at 120 bpm
    loop.to = 2;
    app.change_loop(loop);
    app.start();
    std::vector<double> pass_starts;
    for (int step = 0; step < 1500; ++step) {
        const double start = *app.timing().start_ts;
        if (pass_starts.empty() || pass_starts.back() != start) {
            pass_starts.push_back(start);
        }
        rig.run_for(0.004);
    }
    // Chart time 2.5 in every pass that got there; 4.5 lies beyond the section and is never
    // heard.
    while (pass_starts.back() + 0.6 > rig.h.clock.t) {
        pass_starts.pop_back();
    }
    ASSERT_GE(pass_starts.size(), 2u);
    const std::vector<double> heard = rig.heard_clicks();
    ASSERT_EQ(heard.size(), pass_starts.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_NEAR(heard[i], pass_starts[i] + 0.5, CLICK_SLACK_S) << "pass " << i + 1;
    }
}

TEST(SongRecording, StopSilencesIt) {
    SongAudioRig rig(tone(440.0, 6.0, static_cast<int>(RATE)));
    App& app = rig.h.app();
    app.start();
    rig.run_for(1.5);
    ASSERT_TRUE(first_onset(rig.output->left(), rig.output->frames_rendered() - 4800));
    app.stop();
    rig.run_for(0.1); // a short fade
    const std::int64_t quiet = rig.output->frames_rendered();
    rig.run_for(1.0);
    EXPECT_FALSE(first_onset(rig.output->left(), quiet, 1e-4f));
}

TEST(SongRecording, ADamagedFileIsToldAndTheSongPlaysOverMidi) {
    OwnAudioRig rig;
    rig.h.ports.outputs = {"Synth"};
    rig.h.put_settings(PLAIN);
    App& app = rig.start();
    std::ofstream(rig.h.dir.dirs().mid_dir / "song.wav") << "RIFF....WAVEfmt but nothing more";
    rig.h.load_notes({{0.5, SNARE}, {1.0, SNARE}}, "song.mid");
    rig.run_for(0.1);
    EXPECT_THAT(app.fields().status_var.get(), HasSubstr("song.wav"));
    app.start();
    rig.run_for(2.0);
    EXPECT_FALSE(rig.audio.song_audio()->following());
    int snares = 0;
    for (const auto& sent : rig.h.ports.sent) {
        snares += sent.msg.is_note_on() && sent.msg.note() == SNARE ? 1 : 0;
    }
    EXPECT_EQ(snares, 2);
}

} // namespace
} // namespace tarvelo::testing
