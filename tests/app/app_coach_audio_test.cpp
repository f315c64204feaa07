// The metronome, the gap click and the loop's count-in heard on the built-in synthesizer,
// rendered to memory: each click starts at the exact frame of its beat, the bar's first beat
// loudest and the subdivisions softest, a silent bar is silent, and the count-in clicks as
// many times with the same sound.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/app/own_audio_rig.h"
#include "tests/app/song_builder.h"
#include "trainer/coach/metronome.h"
#include "trainer/practice/loop.h"

namespace tarvelo::testing {
namespace {

constexpr const char* ON_THE_SYNTH =
    R"({"out_port": "Tarvelo Synth", "sound_on": true, "led_enabled": false,
        "preroll_sec": 0.0, "play_mode": "Drums only"})";

// The frame a click heard from `frame` on with `sound` (left and right interleaved) is first
// above what rang before it, found in the sound itself: where the output must show it.
std::int64_t expected_onset(const std::vector<float>& left, const std::vector<float>& sound,
                            std::int64_t frame) {
    const float ringing = peak_of(left, frame - 3 * Synth::BLOCK_FRAMES, frame);
    const float threshold = std::max(1e-3f, 4.0f * ringing);
    for (std::size_t i = 0; i < sound.size(); i += 2) {
        if (std::abs(sound[i]) > threshold) {
            return frame + static_cast<std::int64_t>(i / 2);
        }
    }
    return -1;
}

// Where the output first rises above what rang before `frame`.
std::optional<std::int64_t> heard_onset(const std::vector<float>& left, std::int64_t frame) {
    const float ringing = peak_of(left, frame - 3 * Synth::BLOCK_FRAMES, frame);
    return first_onset(left, frame, std::max(1e-3f, 4.0f * ringing));
}

// Four bars of 4/4 at 120 of one kick a bar, which "Click only" silences.
App& start_song(OwnAudioRig& rig, const char* settings = ON_THE_SYNTH) {
    rig.h.put_settings(settings);
    App& app = rig.start();
    SongTrack drums;
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        drums.events.push_back({bar * 1920, midi::Message::note_on(9, 36, 100)});
    }
    drums.events.push_back({4 * 1920, midi::Message::note_on(9, 36, 0)});
    rig.h.put_song("bars.mid", build_song({drums}));
    app.choose_song("bars.mid");
    app.load_song();
    rig.run_for(0.1);
    return app;
}

TEST(MetronomeHeard, EighthsAtSeventyPercentStartAtTheFramesOfTheirBeats) {
    OwnAudioRig rig;
    App& app = start_song(rig);
    app.change_metronome({true, Subdivision::eighths, 100, true});
    app.type_into(Field::tempo, "70");
    app.start();
    const double start = *app.timing().start_ts;
    const double eighth = 0.25 / 0.7;
    rig.run_for(4 * 2 * eighth + 0.3); // the first bar and the next bar's first beat
    const double delay = rig.engine.synth()->scheduling_delay();
    const std::vector<float>& left = rig.output->left();
    constexpr std::int64_t B = Synth::BLOCK_FRAMES;

    std::vector<float> loudness;
    for (int k = 0; k <= 8; ++k) {
        const int velocity = k % 2 == 1 ? SUBDIVISION_VELOCITY
                                        : (k % 8 == 0 ? CLICK_ACCENT_VELOCITY : CLICK_VELOCITY);
        const std::vector<float>& sound =
            rig.engine.synth()->click_sound(static_cast<std::uint8_t>(velocity));
        const auto frame =
            static_cast<std::int64_t>(std::llround(rig.frame_of(start + k * eighth + delay)));
        // Heard from its own frame on, not from a block's edge near it.
        const auto onset = heard_onset(left, frame - 2 * B);
        ASSERT_TRUE(onset) << k;
        EXPECT_NEAR(static_cast<double>(*onset),
                    static_cast<double>(expected_onset(left, sound, frame)), 2.0)
            << k;
        loudness.push_back(peak_of(left, frame, frame + 16 * B));
    }
    // The bar's first beat above the beats, the beats above the eighths between them.
    EXPECT_GT(loudness[0], loudness[2]);
    EXPECT_GT(loudness[8], loudness[2]);
    for (int k : {1, 3, 5, 7}) {
        EXPECT_GT(loudness[2], loudness[static_cast<std::size_t>(k)]) << k;
        EXPECT_NEAR(loudness[static_cast<std::size_t>(k)], loudness[1], loudness[1] * 0.1) << k;
    }
}

TEST(MetronomeHeard, TheGapClicksSilentBarsAreSilent) {
    OwnAudioRig rig;
    App& app = start_song(rig);
    GapSettings gap;
    gap.on = true;
    gap.on_bars = 1;
    gap.off_bars = 1;
    gap.silences = GapSilences::both;
    app.change_gap_click(gap);
    app.start();
    const double start = *app.timing().start_ts;
    rig.run_for(4.5);
    const double delay = rig.engine.synth()->scheduling_delay();
    const std::vector<float>& left = rig.output->left();
    const auto frame = [&](double t) {
        return static_cast<std::int64_t>(rig.frame_of(start + t + delay));
    };
    // Bar 1 heard, bar 2 silent once the last click and kick of bar 1 died away, bar 3 heard.
    EXPECT_GT(peak_of(left, frame(0.0), frame(2.0)), 0.01f);
    EXPECT_LT(peak_of(left, frame(2.6), frame(4.0)), 1e-3f);
    EXPECT_GT(peak_of(left, frame(4.0), frame(4.1)), 0.01f);
}

// The loop's count-in on the built-in synthesizer: as many clicks as before, each the side
// stick at the count-in's velocity, heard from the exact frame of its time.
TEST(MetronomeHeard, TheCountInClicksAtTheFramesOfItsBeats) {
    OwnAudioRig rig;
    App& app = start_song(rig, R"({"out_port": "Tarvelo Synth", "sound_on": true,
        "led_enabled": false, "preroll_sec": 1.0, "play_mode": "Drums only"})");
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 3;
    loop.to = 3;
    app.change_loop(loop);
    app.start();
    ASSERT_TRUE(app.loop_run().active);
    const std::vector<double> clicks = app.loop_run().clicks;
    ASSERT_EQ(clicks.size(), 2u) << "a one-second count-in at 120 clicks twice";
    rig.run_for(clicks.back() - rig.h.clock.t + 0.4); // up to the section's first kick
    const double delay = rig.engine.synth()->scheduling_delay();
    const std::vector<float>& left = rig.output->left();
    const std::vector<float>& sound = rig.engine.synth()->click_sound(100);
    // Nothing else sounds in the count-in: the clicks alone, each where it belongs.
    const auto first = static_cast<std::int64_t>(std::llround(rig.frame_of(clicks[0] + delay)));
    std::vector<std::int64_t> heard;
    for (std::int64_t from = first - 2 * Synth::BLOCK_FRAMES;;) {
        const auto onset = heard_onset(left, from);
        if (!onset || *onset > static_cast<std::int64_t>(rig.frame_of(clicks.back() + delay)) +
                                   Synth::BLOCK_FRAMES) {
            break;
        }
        heard.push_back(*onset);
        from = *onset + static_cast<std::int64_t>(0.2 * RATE);
    }
    ASSERT_EQ(heard.size(), clicks.size());
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        const auto frame = static_cast<std::int64_t>(std::llround(rig.frame_of(clicks[k] + delay)));
        EXPECT_NEAR(static_cast<double>(heard[k]),
                    static_cast<double>(expected_onset(left, sound, frame)), 2.0)
            << k;
    }
}

} // namespace
} // namespace tarvelo::testing
