// A song's recording sounds through the trainer's audio output on a machine without any
// SoundFont: the output opens for the recording alone, and the synthesizer, asked for later,
// fails with its reason while the recording plays on.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/audio/sound_fixtures.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/synth/synth_engine.h"
#include "trainer/audio/trainer_audio.h"

namespace tarvelo::testing {
namespace {

constexpr int RATE = 48000;
constexpr int PERIOD = 256;

// Loudest sample of frames [from, end) of what was rendered.
float loudest(const std::vector<float>& frames, std::size_t from) {
    float most = 0.0f;
    for (std::size_t i = from; i < frames.size(); ++i) {
        most = std::max(most, std::abs(frames[i]));
    }
    return most;
}

TEST(RecordingAlone, ARecordingPlaysWithNoSoundFontAndTheSynthSaysWhyItCannotSound) {
    TempDir dir;
    const std::filesystem::path nothing_below = dir.path() / "root"; // no SoundFont anywhere
    std::filesystem::create_directories(nothing_below);
    write_sound(dir.path() / "song.wav", WAV, RATE, 1, tone(440.0, 3.0, RATE));
    FakeClock clock;
    JsonStore prefs(dir.path() / "prefs.json", [](const std::string&) {});
    std::vector<std::string> console;
    OfflineAudioOutput* output = nullptr;
    SynthEngine engine(
        {"", PERIOD, nothing_below}, [&](const std::string& line) { console.push_back(line); },
        [&](const AudioOptions&, AudioMixer& mixer, const AudioFailure&) {
            auto made = std::make_unique<OfflineAudioOutput>(mixer, RATE, PERIOD, clock.t);
            output = made.get();
            return std::unique_ptr<AudioOutput>(std::move(made));
        });
    TrainerAudio audio(engine, prefs, clock, SongStream::Mode::pumped);

    EXPECT_EQ(audio.open_song_audio(dir.path() / "song.mid", "song.mid", 0.0), "");
    ASSERT_NE(output, nullptr) << "the output opens for the recording";
    EXPECT_EQ(engine.soundfont(), std::nullopt) << "and loads no SoundFont";
    EXPECT_EQ(engine.synth(), nullptr);
    EXPECT_THAT(console, ::testing::ElementsAre(::testing::HasSubstr("through memory")));

    PlayTiming timing;
    timing.start_ts = clock.t;
    audio.follow(timing);
    auto play = [&](double seconds) {
        const std::size_t from = output->left().size();
        const double until = clock.t + seconds;
        while (clock.t < until) {
            audio.song_audio()->pump();
            output->render_period();
            clock.t = output->next_period_clock();
        }
        return loudest(output->left(), from);
    };
    EXPECT_GT(play(0.5), 0.1f);

    EXPECT_THROW(
        {
            try {
                audio.hear_the_kit(true);
            } catch (const std::runtime_error& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("No General MIDI SoundFont"));
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE(engine.format()) << "the recording keeps its output";
    EXPECT_GT(play(0.5), 0.1f);
}

} // namespace
} // namespace tarvelo::testing
