#include "trainer/audio/stream/song_audio.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

using testing::OfflineCard;

constexpr int RATE = 48000;

// A song's audio played through an offline card with a settable clock; the reader's work is
// done before every period, as a reader thread well ahead of the card would have it.
struct Rig {
    explicit Rig(const AudioSet& set, double device_rate = RATE)
        : audio(set, device_rate, clock, SongStream::Mode::pumped) {
        card.rate = device_rate;
        card.t0 = clock.t;
        audio.pump();
    }
    void run(double seconds) {
        const auto end = card.frames() + static_cast<std::int64_t>(seconds * card.rate);
        while (card.frames() < end) {
            clock.t = card.next_clock();
            audio.pump();
            card.render(audio.source());
        }
    }
    // The chart time heard at frame j of the card, where the audio file's frame f sounds.
    PlayTiming timing(double preroll, double speed = 1.0, double origin = 0.0) const {
        PlayTiming t;
        t.start_ts = clock.t + preroll;
        t.speed = speed;
        t.origin = origin;
        return t;
    }

    testing::FakeClock clock;
    OfflineCard card;
    SongAudio audio;
};

AudioSet one_file(const std::filesystem::path& path) {
    return AudioSet{{{path, "song", false}}};
}

// Where clicks at file times `clicks` are heard, as play positions of the timing.
std::vector<double> heard_positions(const Rig& rig, const PlayTiming& timing) {
    std::vector<double> out;
    for (std::int64_t j : testing::onsets(rig.card.left, 0.3f, 100)) {
        out.push_back(timing.position(rig.card.heard_at(j)));
    }
    return out;
}

TEST(SongPlayer, PlaysEachFileTimeAtItsPlayPosition) {
    testing::TempDir dir;
    // Clicks at file times 0.5, 1.0, ... 4.0 s.
    std::vector<double> times;
    for (double t = 0.5; t <= 4.0; t += 0.5) {
        times.push_back(t);
    }
    testing::write_sound(dir.path() / "clicks.wav", testing::WAV, RATE, 1,
                         testing::clicks(5.0, RATE, times));
    testing::write_sound(dir.path() / "clicks44.flac", testing::FLAC, 44100, 1,
                         testing::clicks(5.0, 44100, times));

    struct Case {
        const char* what;
        const char* file;
        double preroll, origin, audio_offset;
        std::vector<double> expected; // play positions of the clicks heard in 3 s of play
    };
    const std::vector<Case> cases = {
        {"pre-roll: silence before the start, then the song",
         "clicks.wav",
         1.0,
         0.0,
         0.0,
         {0.5, 1.0, 1.5, 2.0}},
        {"a loop pass counts in over the section's lead-in",
         "clicks.wav",
         1.0,
         2.0,
         0.0,
         {1.5, 2.0, 2.5, 3.0, 3.5, 4.0}},
        {"audio that starts later than the chart",
         "clicks.wav",
         0.0,
         0.0,
         0.25,
         {0.75, 1.25, 1.75, 2.25, 2.75}},
        {"audio whose first beat comes earlier",
         "clicks.wav",
         0.0,
         0.0,
         -0.5,
         {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}},
        {"a file at 44.1 kHz on a 48 kHz card",
         "clicks44.flac",
         0.5,
         0.0,
         0.0,
         {0.5, 1.0, 1.5, 2.0, 2.5}},
    };
    for (const Case& c : cases) {
        Rig rig(one_file(dir.path() / c.file));
        ASSERT_EQ(rig.audio.status().state, SongStreamStatus::State::ready) << c.what;
        rig.audio.set_audio_offset(c.audio_offset);
        const PlayTiming timing = rig.timing(c.preroll, 1.0, c.origin);
        rig.audio.play(timing);
        rig.run(3.0);
        const auto heard = heard_positions(rig, timing);
        ASSERT_EQ(heard.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            // The section's start (origin) is where the pass's play position begins.
            EXPECT_NEAR(heard[i], c.expected[i], 0.0005) << c.what;
        }
        EXPECT_EQ(rig.audio.player().missed_frames(), 0) << c.what;
    }
}

// The frequency of a tone from its upward zero crossings between frames `from` and `to`.
double frequency(const std::vector<float>& s, std::int64_t from, std::int64_t to, double rate) {
    std::int64_t first = -1, last = -1, count = 0;
    for (std::int64_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            first = first < 0 ? i : first;
            last = i;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * rate / static_cast<double>(last - first) : 0.0;
}

// The frames from the first to the last sample louder than `threshold`.
std::pair<std::int64_t, std::int64_t> extent(const std::vector<float>& s, float threshold) {
    std::int64_t first = -1, last = -1;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(s.size()); ++i) {
        if (std::abs(s[i]) > threshold) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    return {first, last};
}

// The lossy formats songs come in: their encoders' delay and padding are taken off by the
// decoder, so the beats stand where they stand in the lossless file.
TEST(SongPlayer, LossyFilesKeepTheirBeatsInPlace) {
    testing::TempDir dir;
    std::vector<float> samples(static_cast<std::size_t>(4 * RATE), 0.0f);
    const auto burst = testing::tone(1000.0, 0.02, RATE, 0.8f);
    for (int b = 1; b < 8; ++b) {
        std::copy(burst.begin(), burst.end(), samples.begin() + b * RATE / 2);
    }
    for (const auto& [name, format] :
         {std::pair{"beats.ogg", testing::OGG}, std::pair{"beats.opus", testing::OPUS},
          std::pair{"beats.mp3", testing::MP3}}) {
        testing::write_sound(dir.path() / name, format, RATE, 1, samples);
        Rig rig(one_file(dir.path() / name));
        ASSERT_EQ(rig.audio.status().state, SongStreamStatus::State::ready) << name;
        const PlayTiming timing = rig.timing(0.2);
        rig.audio.play(timing);
        rig.run(3.0);
        const auto heard = testing::onsets(rig.card.left, 0.3f, RATE / 10);
        ASSERT_EQ(heard.size(), 5u) << name;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(timing.position(rig.card.heard_at(heard[i])), 0.5 * (i + 1), 0.002) << name;
        }
    }
}

TEST(SongPlayer, StretchesInTimeAtTheSamePitch) {
    testing::TempDir dir;
    // One second of silence, then a 440 Hz tone of 2 s.
    std::vector<float> samples(RATE, 0.0f);
    const auto a = testing::tone(440.0, 2.0, RATE);
    samples.insert(samples.end(), a.begin(), a.end());
    samples.resize(samples.size() + RATE, 0.0f);
    testing::write_sound(dir.path() / "tone.ogg", testing::OGG, RATE, 1, samples);

    for (double speed : {0.7, 1.0, 1.2}) {
        Rig rig(one_file(dir.path() / "tone.ogg"));
        const PlayTiming timing = rig.timing(0.0, speed);
        rig.audio.play(timing);
        rig.run(3.0 / speed + 0.5);
        const auto [first, last] = extent(rig.card.left, 0.1f);
        ASSERT_GE(first, 0) << speed;
        // The tone starts at chart time 1 s and lasts 2 s of chart time; the stretcher's window
        // brings a steady tone in a few milliseconds ahead of its start.
        EXPECT_NEAR(timing.position(rig.card.heard_at(first)), 1.0, 0.008) << speed;
        EXPECT_NEAR(static_cast<double>(last - first) / RATE, 2.0 / speed, 0.03) << speed;
        const std::int64_t middle = (first + last) / 2;
        EXPECT_NEAR(frequency(rig.card.left, middle - RATE / 4, middle + RATE / 4, RATE), 440.0,
                    2.0)
            << speed;
        EXPECT_EQ(rig.audio.player().missed_frames(), 0) << speed;
    }
}

// A stretch smears a click over its window; the drummer hears it at its loudest frame, and
// that frame stands within a millisecond of the click's chart time whatever the tempo, whatever
// the card's rate and also where the file is resampled first. The clicks stand on a beat grid
// (107 BPM): each falls elsewhere between two of the stretcher's hops, where it is placed off
// its time by a different amount. A lossy file's clicks come out of digital silence with the
// codec's noise ahead of them, which must not pass for their attack.
TEST(SongPlayer, AStretchedClickSoundsAtItsChartTime) {
    testing::TempDir dir;
    std::vector<double> times;
    for (double t = 0.5; t < 4.0; t += 60.0 / 107.0) {
        times.push_back(t);
    }
    auto name = [](int file_rate, int format) {
        return std::to_string(file_rate) + (format == testing::OGG ? ".ogg" : ".wav");
    };
    for (const auto& [file_rate, format] : {std::pair{48000, testing::WAV},
                                            std::pair{44100, testing::WAV},
                                            std::pair{44100, testing::OGG}}) {
        testing::write_sound(dir.path() / name(file_rate, format), format, file_rate, 1,
                             testing::clicks(4.5, file_rate, times));
    }
    struct Case {
        int file_rate;
        int format;
        double rate;
    };
    for (const Case& c : {Case{48000, testing::WAV, 48000.0}, Case{44100, testing::WAV, 48000.0},
                          Case{44100, testing::WAV, 44100.0}, Case{44100, testing::OGG, 48000.0}}) {
        const int file_rate = c.file_rate;
        const double rate = c.rate;
        for (const double speed : {0.5, 0.7, 0.85, 1.2, 1.5}) {
            SCOPED_TRACE(::testing::Message() << name(file_rate, c.format) << " on " << rate
                                              << ", speed " << speed);
            Rig rig(one_file(dir.path() / name(file_rate, c.format)), rate);
            const PlayTiming timing = rig.timing(0.2, speed);
            rig.audio.play(timing);
            rig.run(0.2 + 4.0 / speed);
            const auto heard =
                testing::peaks(rig.card.left, 0.1f, static_cast<std::int64_t>(rate / 10),
                               static_cast<std::int64_t>(rate / 20));
            ASSERT_EQ(heard.size(), times.size());
            for (std::size_t i = 0; i < heard.size(); ++i) {
                EXPECT_NEAR(timing.position(rig.card.heard_at(heard[i])), times[i], 0.001) << i;
            }
        }
    }
}

TEST(SongPlayer, ATempoChangePutsTheAudioAtTheNewPosition) {
    testing::TempDir dir;
    // A click every half second.
    std::vector<double> times;
    for (int b = 1; b < 16; ++b) {
        times.push_back(0.5 * b);
    }
    testing::write_sound(dir.path() / "clicks.flac", testing::FLAC, RATE, 1,
                         testing::clicks(8.0, RATE, times));

    Rig rig(one_file(dir.path() / "clicks.flac"));
    PlayTiming timing = rig.timing(0.0);
    rig.audio.play(timing);
    rig.run(1.7);
    // The tempo arrows: the position jumps by the elapsed time x the change of speed.
    timing.speed = 1.25;
    rig.audio.play(timing);
    const std::int64_t changed_at = rig.card.frames();
    rig.run(2.0);
    std::vector<double> heard;
    for (std::int64_t j : testing::peaks(rig.card.left, 0.1f, RATE / 10, RATE / 20)) {
        if (j > changed_at + RATE / 20) {
            heard.push_back(timing.position(rig.card.heard_at(j)));
        }
    }
    ASSERT_GE(heard.size(), 4u);
    for (double p : heard) {
        EXPECT_NEAR(p, std::round(p * 2.0) / 2.0, 0.0015) << p;
    }
}

TEST(SongPlayer, MutesTheDrumStemsAndGlidesTheVolume) {
    testing::TempDir dir;
    testing::write_sound(dir.path() / "song.wav", testing::WAV, RATE, 1,
                         testing::tone(300.0, 6.0, RATE, 0.3f));
    testing::write_sound(dir.path() / "drums.wav", testing::WAV, RATE, 1,
                         testing::tone(500.0, 6.0, RATE, 0.3f));
    const AudioSet set{
        {{dir.path() / "song.wav", "song", false}, {dir.path() / "drums.wav", "drums", true}}};
    // The power of a frequency over the last half second rendered: Goertzel over windows of
    // 0.1 s, wide enough for the slight wobble a stretch leaves on a pure tone.
    auto power = [](const std::vector<float>& s, double hz) {
        const std::size_t n = RATE / 10;
        const double k = 2.0 * std::cos(2.0 * M_PI * hz / RATE);
        double sum = 0.0;
        for (std::size_t w = 0; w < 5; ++w) {
            double s1 = 0.0, s2 = 0.0;
            for (std::size_t i = s.size() - (w + 1) * n; i < s.size() - w * n; ++i) {
                const double s0 = s[i] + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            sum += (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n / 4.0);
        }
        return sum / 5.0;
    };
    for (double speed : {1.0, 0.7}) {
        Rig rig(set);
        EXPECT_TRUE(rig.audio.status().drums);
        rig.audio.play(rig.timing(0.0, speed));
        rig.run(1.0);
        EXPECT_NEAR(power(rig.card.left, 500.0), 0.09, 0.02) << speed;
        rig.audio.set_drums_muted(true);
        rig.run(1.0);
        EXPECT_LT(power(rig.card.left, 500.0), 1e-5) << speed;
        EXPECT_NEAR(power(rig.card.left, 300.0), 0.09, 0.02) << speed;
        rig.audio.set_volume(0.5);
        rig.run(1.0);
        EXPECT_NEAR(power(rig.card.left, 300.0), 0.09 / 4, 0.005) << speed;
        rig.audio.set_drums_muted(false);
        rig.run(1.0);
        EXPECT_NEAR(power(rig.card.left, 500.0), 0.09 / 4, 0.005) << speed;
        // No step anywhere: the largest change from one frame to the next stays that of the
        // two tones themselves.
        float step = 0.0f;
        for (std::size_t i = 1; i < rig.card.left.size(); ++i) {
            step = std::max(step, std::abs(rig.card.left[i] - rig.card.left[i - 1]));
        }
        EXPECT_LT(step, 0.06f) << speed;
    }
}

TEST(SongPlayer, StopFadesOutAndStartPlaysFromTheBeginning) {
    testing::TempDir dir;
    testing::write_sound(dir.path() / "tone.wav", testing::WAV, RATE, 1,
                         testing::tone(220.0, 4.0, RATE));
    Rig rig(one_file(dir.path() / "tone.wav"));
    auto loudest = [&](std::int64_t from, std::int64_t to) {
        float m = 0.0f;
        for (std::int64_t i = from; i < to; ++i) {
            m = std::max(m, std::abs(rig.card.left[i]));
        }
        return m;
    };
    rig.audio.play(rig.timing(0.0));
    rig.run(1.0);
    rig.audio.stop();
    const std::int64_t stopped = rig.card.frames();
    rig.run(0.5);
    EXPECT_FALSE(rig.audio.following());
    EXPECT_GT(loudest(stopped - RATE / 10, stopped), 0.4f);
    EXPECT_EQ(loudest(stopped + RATE / 100, rig.card.frames()), 0.0f); // after the fade
    // Start after Stop: the pre-roll's silence, then the song from its start.
    const PlayTiming again = rig.timing(0.5);
    rig.audio.play(again);
    const std::int64_t started = rig.card.frames();
    rig.run(1.0);
    const auto [first, last] =
        extent(std::vector<float>(rig.card.left.begin() + started, rig.card.left.end()), 0.05f);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(again.position(rig.card.heard_at(started + first)), 0.0, 0.002);
}

// The reader on its own thread and a real clock: the audio comes, and the position follows it.
TEST(SongPlayer, ReadsAheadOnItsOwnThread) {
    testing::TempDir dir;
    testing::write_sound(dir.path() / "tone.wav", testing::WAV, RATE, 1,
                         testing::tone(220.0, 2.0, RATE));
    SteadyClock clock;
    SongAudio audio(one_file(dir.path() / "tone.wav"), RATE, clock);
    PlayTiming timing;
    timing.start_ts = clock.now();
    audio.play(timing);
    OfflineCard card;
    card.t0 = clock.now();
    // However long the machine takes, at most ten seconds of card time.
    float loudest = 0.0f;
    while (loudest < 0.1f && card.frames() < 10 * RATE) {
        const std::int64_t at = card.frames();
        card.render(audio.source());
        for (std::int64_t i = at; i < card.frames(); ++i) {
            loudest = std::max(loudest, std::abs(card.left[i]));
        }
        if (loudest < 0.1f) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_GT(loudest, 0.1f);
    EXPECT_EQ(audio.status().state, SongStreamStatus::State::ready);
    audio.position(timing, clock.now());
    EXPECT_TRUE(audio.following());
}

// Three threads as in the program: the event thread changing everything it may while the
// audio thread renders and the reader reads ahead (run under ThreadSanitizer too).
TEST(SongPlayer, TakesEveryChangeWhileTheAudioThreadRenders) {
    testing::TempDir dir;
    testing::write_sound(dir.path() / "song.ogg", testing::OGG, 44100, 1,
                         testing::tone(220.0, 6.0, 44100));
    testing::write_sound(dir.path() / "drums.ogg", testing::OGG, 44100, 1,
                         testing::tone(550.0, 6.0, 44100));
    SteadyClock clock;
    SongAudio audio(AudioSet{{{dir.path() / "song.ogg", "song", false},
                              {dir.path() / "drums.ogg", "drums", true}}},
                    RATE, clock);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> rendered{0};
    std::thread audio_thread([&] {
        OfflineCard card;
        card.t0 = clock.now();
        while (!done.load()) {
            card.render(audio.source());
            rendered += card.period;
            card.left.clear();
            card.right.clear();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    PlayTiming timing;
    for (int change = 0; change < 40; ++change) {
        switch (change % 5) {
        case 0:
            timing.start_ts = clock.now() + 0.05;
            timing.speed = 0.7 + 0.1 * (change % 7);
            audio.play(timing);
            break;
        case 1:
            audio.set_drums_muted(change % 2 == 1);
            audio.set_volume(0.5);
            break;
        case 2:
            audio.set_audio_offset(0.01 * change);
            break;
        case 3:
            timing.origin = 2.0;
            audio.play(timing);
            break;
        default:
            audio.stop();
        }
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_TRUE(std::isfinite(audio.position(timing, clock.now())));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    done = true;
    audio_thread.join();
    EXPECT_GT(rendered.load(), 0);
    EXPECT_EQ(audio.status().state, SongStreamStatus::State::ready);
}

} // namespace
} // namespace tarvelo
