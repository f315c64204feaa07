#include "trainer/audio/stream/audio_sync.h"

#include <cmath>
#include <iostream>
#include <random>

#include <gtest/gtest.h>

#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/stream/song_audio.h"

namespace tarvelo {
namespace {

constexpr int RATE = 48000;

// The chart against the audio over a five-minute song on sound cards whose crystal runs
// 0.01 % fast or slow, the block clock jittering by up to half a millisecond: the play
// position at the moment each click is heard in the rendered output, against the click's own
// chart time.
TEST(AudioSync, TheChartStaysWithTheAudioOfALongSong) {
    testing::TempDir dir;
    constexpr double LENGTH = 300.0;
    std::vector<double> times;
    for (double t = 0.5; t < LENGTH; t += 0.5) {
        times.push_back(t);
    }
    testing::write_sound(dir.path() / "clicks.flac", testing::FLAC, RATE, 1,
                         testing::clicks(LENGTH + 1.0, RATE, times));

    for (double drift : {1e-4, -1e-4}) {
        testing::FakeClock clock;
        SongAudio audio(AudioSet{{{dir.path() / "clicks.flac", "song", false}}}, RATE, clock,
                        SongStream::Mode::pumped);
        testing::OfflineCard card;
        card.t0 = clock.t;
        card.drift = drift;
        card.jitter = 0.0005;
        audio.pump();
        PlayTiming timing;
        timing.start_ts = clock.t + 1.0;
        audio.play(timing);

        // The frame tick every 16 ms on the monotonic clock, between the card's periods.
        struct Tick {
            double now, position;
            PlayTiming followed; // what the MIDI output's scheduler would be handed
        };
        std::vector<Tick> ticks;
        double next_tick = clock.t;
        while (card.frames() < static_cast<std::int64_t>((LENGTH + 1.5) * RATE)) {
            clock.t = card.next_clock();
            audio.pump();
            card.render(audio.source());
            for (; next_tick <= clock.t; next_tick += 0.016) {
                ticks.push_back(
                    {next_tick, audio.position(timing, next_tick), audio.timing(timing)});
            }
        }
        ASSERT_TRUE(audio.following());

        double worst = 0.0;
        double worst_midi = 0.0;
        double unfollowed = 0.0; // the timing's own position, as without the audio's clock
        auto tick = ticks.begin();
        const auto heard = testing::onsets(card.left, 0.3f, 100);
        ASSERT_EQ(heard.size(), times.size()) << drift;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const double at = card.heard_at(heard[i]);
            while (std::next(tick) != ticks.end() && std::next(tick)->now <= at) {
                ++tick;
            }
            const double position = tick->position + (at - tick->now) * timing.speed;
            worst = std::max(worst, std::abs(position - times[i]));
            worst_midi = std::max(worst_midi, std::abs(tick->followed.position(at) - times[i]));
            unfollowed = std::max(unfollowed, std::abs(timing.position(at) - times[i]));
        }
        std::cout << "card " << drift * 100.0 << " %: chart against audio at most "
                  << worst * 1000.0 << " ms (without following the audio " << unfollowed * 1000.0
                  << " ms), the MIDI output's timing at most " << worst_midi * 1000.0 << " ms\n";
        EXPECT_LT(worst, 0.001) << drift;
        EXPECT_LT(worst_midi, 0.001) << drift;
        EXPECT_GT(unfollowed, 0.025) << drift; // the drift the following takes away
        EXPECT_EQ(audio.player().missed_frames(), 0);
    }
}

// Anchors straight from a jittery audio thread: the position goes on smoothly, never back,
// and follows a step in the audio (periods the driver lost): one period of 256 frames at
// 48 kHz within half a second, as well as many.
TEST(AudioSync, SmoothsJitterAndFollowsAStep) {
    PlayTiming timing;
    timing.start_ts = 10.0;
    AudioSync sync;
    sync.cue(1, timing);
    EXPECT_FALSE(sync.following());
    EXPECT_DOUBLE_EQ(sync.position(11.0), 1.0);

    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.002, 0.002);
    const double rate = 1.0 + 2e-4; // the audio runs this much fast
    double step = 0.0;
    double last = -1.0;
    double worst_late = 0.0;
    for (double t = 11.0; t < 40.0; t += 0.016) {
        if (t > 20.0 && step == 0.0) {
            step = -256.0 / 48000.0;
        }
        if (t > 30.0 && step > -0.050) {
            step = -0.050;
        }
        const double truth = (t - 10.0) * rate + step;
        sync.add({1, t + jitter(random), truth});
        sync.add({2, t, 99.0}); // another stream's: ignored
        const double p = sync.position(t);
        EXPECT_GE(p, last) << t;
        last = p;
        if ((t > 14.0 && t < 20.0) || (t > 20.5 && t < 30.0) || t > 32.0) {
            worst_late = std::max(worst_late, std::abs(p - truth));
        }
    }
    EXPECT_TRUE(sync.following());
    EXPECT_LT(worst_late, 0.0005);
    // A past clock reading (a stroke's time stamp) gets the fitted position of its own time.
    EXPECT_NEAR(sync.position(39.0), (39.0 - 10.0) * rate - 0.050, 0.0005);
    // The same line as a timing, for the MIDI output.
    for (double t : {35.0, 39.0, 45.0}) {
        EXPECT_NEAR(sync.timing().position(t), (t - 10.0) * rate - 0.050, 0.0005) << t;
    }
}

} // namespace
} // namespace tarvelo
