#include "trainer/audio/song_audio.h"

#include <cmath>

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
    testing::write_sound(dir.path() / "clicks.wav", testing::WAV, RATE, 1, testing::clicks(5.0, RATE, times));
    testing::write_sound(dir.path() / "clicks44.flac", testing::FLAC, 44100, 1,
                testing::clicks(5.0, 44100, times));

    struct Case {
        const char* what;
        const char* file;
        double preroll, origin, audio_offset;
        std::vector<double> expected; // play positions of the clicks heard in 3 s of play
    };
    const std::vector<Case> cases = {
        {"pre-roll: silence before the start, then the song", "clicks.wav", 1.0, 0.0, 0.0,
         {0.5, 1.0, 1.5, 2.0}},
        {"a loop pass counts in over the section's lead-in", "clicks.wav", 1.0, 2.0, 0.0,
         {1.5, 2.0, 2.5, 3.0, 3.5, 4.0}},
        {"audio that starts later than the chart", "clicks.wav", 0.0, 0.0, 0.25,
         {0.75, 1.25, 1.75, 2.25, 2.75}},
        {"audio whose first beat comes earlier", "clicks.wav", 0.0, 0.0, -0.5,
         {0.5, 1.0, 1.5, 2.0, 2.5}},
        {"a file at 44.1 kHz on a 48 kHz card", "clicks44.flac", 0.5, 0.0, 0.0,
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

} // namespace
} // namespace tarvelo
