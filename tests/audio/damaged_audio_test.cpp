#include <fstream>
#include <iterator>
#include <random>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/stream/song_audio.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using State = SongStreamStatus::State;

constexpr int RATE = 48000;

std::vector<char> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

struct Outcome {
    SongStreamStatus status;
    std::vector<std::string> problems;
    bool following = false;
    float loudest = 0.0f;
};

// Opens the set, plays two seconds of it and says how that went; the chart's play position
// never waits for the audio.
Outcome play(const AudioSet& set, double speed = 1.0) {
    testing::FakeClock clock;
    SongAudio audio(set, RATE, clock, SongStream::Mode::pumped);
    testing::OfflineCard card;
    card.t0 = clock.t;
    audio.pump();
    PlayTiming timing;
    timing.start_ts = clock.t;
    timing.speed = speed;
    audio.play(timing);
    Outcome out;
    while (card.frames() < 2 * RATE) {
        clock.t = card.next_clock();
        audio.pump();
        card.render(audio.source());
        EXPECT_TRUE(std::isfinite(audio.position(timing, clock.t)));
        auto problems = audio.take_problems();
        out.problems.insert(out.problems.end(), problems.begin(), problems.end());
    }
    for (float s : card.left) {
        EXPECT_TRUE(std::isfinite(s));
        out.loudest = std::max(out.loudest, std::abs(s));
    }
    out.status = audio.status();
    out.following = audio.following();
    return out;
}

AudioSet one(const std::filesystem::path& path) {
    return AudioSet{{{path, "song", false}}};
}

TEST(DamagedAudio, TellsBadFilesFromGoodOnes) {
    testing::TempDir dir;
    const auto good = testing::tone(220.0, 3.0, RATE);
    testing::write_sound(dir.path() / "good.ogg", testing::OGG, RATE, 1, good);
    write_bytes(dir.path() / "garbage.ogg", std::vector<char>(5000, 'x'));
    write_bytes(dir.path() / "empty.wav", {});
    testing::write_sound(dir.path() / "silent.wav", testing::WAV, RATE, 1, {});
    auto wav = bytes_of((testing::write_sound(dir.path() / "full.wav", testing::WAV, RATE, 1, good),
                         dir.path() / "full.wav"));
    wav.resize(wav.size() / 2);
    write_bytes(dir.path() / "half.wav", wav);
    std::filesystem::create_directory(dir.path() / "folder.ogg");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.ogg").c_str(), 0600), 0);

    struct Case {
        const char* file;
        State state;
        const char* problem; // "" for none
    };
    const std::vector<Case> cases = {
        {"good.ogg", State::ready, ""},
        {"garbage.ogg", State::failed, "garbage.ogg: not a sound file we can read"},
        {"empty.wav", State::failed, "empty.wav: "},
        {"silent.wav", State::failed, "silent.wav: holds no sound"},
        {"missing.mp3", State::failed, "missing.mp3: missing"},
        {"folder.ogg", State::failed, "folder.ogg: not a sound file we can read"},
        {"pipe.ogg", State::failed, "pipe.ogg: not a sound file we can read"},
        // A file cut short plays what it holds, and says so.
        {"half.wav", State::ready, "half.wav: damaged, ends early"},
    };
    for (const Case& c : cases) {
        const Outcome out = play(one(dir.path() / c.file));
        EXPECT_EQ(out.status.state, c.state) << c.file;
        EXPECT_EQ(out.following, c.state == State::ready) << c.file;
        if (*c.problem != '\0') {
            EXPECT_THAT(out.problems, ElementsAre(HasSubstr(c.problem))) << c.file;
        } else {
            EXPECT_THAT(out.problems, ::testing::IsEmpty()) << c.file;
        }
    }
}

// A float file holding what no sound holds: it plays, loud but finite, also stretched.
TEST(DamagedAudio, KeepsAbsurdSamplesFinite) {
    testing::TempDir dir;
    std::vector<float> absurd(RATE);
    for (std::size_t i = 0; i < absurd.size(); ++i) {
        const float values[] = {3e38f, -3e38f, NAN, INFINITY, 0.5f};
        absurd[i] = values[i % 5];
    }
    testing::write_sound(dir.path() / "absurd.wav", testing::WAV_FLOAT, RATE, 1, absurd);
    for (double speed : {1.0, 0.7}) {
        const Outcome out = play(one(dir.path() / "absurd.wav"), speed);
        EXPECT_EQ(out.status.state, State::ready);
        EXPECT_LE(out.loudest, 100.0f) << speed;
    }
}

TEST(DamagedAudio, LeavesOutStemsOfAnotherRateOrLength) {
    testing::TempDir dir;
    testing::write_sound(dir.path() / "song.wav", testing::WAV, RATE, 1,
                         testing::tone(220.0, 4.0, RATE));
    testing::write_sound(dir.path() / "guitar.wav", testing::WAV, RATE, 2,
                         testing::tone(220.0, 8.0, RATE)); // 4 s of stereo frames
    testing::write_sound(dir.path() / "drums.wav", testing::WAV, 44100, 1,
                         testing::tone(220.0, 4.0, 44100));
    testing::write_sound(dir.path() / "bass.wav", testing::WAV, RATE, 1,
                         testing::tone(220.0, 9.0, RATE));
    const Outcome out = play(AudioSet{{{dir.path() / "song.wav", "song", false},
                                       {dir.path() / "drums.wav", "drums", true},
                                       {dir.path() / "guitar.wav", "guitar", false},
                                       {dir.path() / "bass.wav", "bass", false}}});
    EXPECT_EQ(out.status.state, State::ready);
    EXPECT_FALSE(out.status.drums);
    EXPECT_THAT(out.problems, ElementsAre("drums.wav: another sample rate than song.wav",
                                          "bass.wav: another length than song.wav"));
}

// Every format cut short at many places and with bytes overwritten: each plays what it can or
// fails with a reason; nothing crashes, nothing hangs, no sample is NaN.
TEST(DamagedAudio, SurvivesCutAndGarbledFiles) {
    testing::TempDir dir;
    const auto good = testing::tone(330.0, 2.0, RATE);
    std::mt19937 random(11);
    for (const auto& [name, format] :
         {std::pair{"a.wav", testing::WAV}, std::pair{"a.flac", testing::FLAC},
          std::pair{"a.ogg", testing::OGG}, std::pair{"f.wav", testing::WAV_FLOAT}}) {
        testing::write_sound(dir.path() / name, format, RATE, 1, good);
        const std::vector<char> whole = bytes_of(dir.path() / name);
        for (int variant = 0; variant < 12; ++variant) {
            std::vector<char> bytes = whole;
            if (variant < 6) {
                const std::size_t cuts[] = {4, 12, 44, 100, bytes.size() / 3, bytes.size() - 7};
                bytes.resize(std::min(bytes.size(), cuts[variant]));
            } else {
                std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
                for (int k = 0; k < 20 * (variant - 5); ++k) {
                    bytes[at(random)] = static_cast<char>(random());
                }
            }
            const auto damaged = dir.path() / ("damaged-" + std::to_string(variant) + "-" + name);
            write_bytes(damaged, bytes);
            const Outcome out = play(one(damaged));
            if (out.status.state == State::failed || (variant > 2 && variant < 6)) {
                EXPECT_FALSE(out.problems.empty()) << damaged;
            }
        }
    }
}

} // namespace
} // namespace tarvelo
