// The metronome and the gap click heard on the built-in synthesizer, rendered to memory: each
// click starts at the frame of its beat, the bar's first beat loudest and the subdivisions
// softest, and a silent bar is silent.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/app/own_audio_rig.h"
#include "tests/app/song_builder.h"

namespace tarvelo::testing {
namespace {

constexpr const char* ON_THE_SYNTH =
    R"({"out_port": "Tarvelo Synth", "sound_on": true, "led_enabled": false,
        "preroll_sec": 0.0, "play_mode": "Drums only"})";

// The loudest sample of frames [from, to).
float peak(const std::vector<float>& samples, std::int64_t from, std::int64_t to) {
    float most = 0.0f;
    for (std::int64_t i = std::max<std::int64_t>(from, 0);
         i < std::min<std::int64_t>(to, static_cast<std::int64_t>(samples.size())); ++i) {
        most = std::max(most, std::abs(samples[static_cast<std::size_t>(i)]));
    }
    return most;
}

// Four bars of 4/4 at 120 of one kick a bar, which "Click only" silences.
App& start_song(OwnAudioRig& rig) {
    rig.h.put_settings(ON_THE_SYNTH);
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
        const std::int64_t block = nearest_block(rig.frame_of(start + k * eighth + delay));
        // Heard from its own block on: not before it, and rising within the synthesizer's
        // attack after it.
        const float before = peak(left, block - 3 * B, block);
        const float after = peak(left, block, block + 3 * B);
        EXPECT_GT(after, 3.0f * before) << k;
        if (k == 0) {
            EXPECT_EQ(first_onset(left, 0), first_onset(left, block)) << k;
        }
        loudness.push_back(peak(left, block, block + 16 * B));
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
    EXPECT_GT(peak(left, frame(0.0), frame(2.0)), 0.01f);
    EXPECT_LT(peak(left, frame(2.6), frame(4.0)), 1e-3f);
    EXPECT_GT(peak(left, frame(4.0), frame(4.1)), 0.01f);
}

} // namespace
} // namespace tarvelo::testing
