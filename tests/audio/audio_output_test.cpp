// The audio output's parts: the SoundFont finder over a tree of the test's own, the choice of
// the way out, the mixer, and the period clock for drivers that do not give one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "tests/support/temp_dir.h"
#include "trainer/audio/device/audio_output.h"
#include "trainer/audio/device/period_clock.h"
#include "trainer/audio/synth/soundfont_finder.h"

namespace tarvelo::testing {
namespace {

using ::testing::HasSubstr;

TEST(SoundFontFinder, TheUsersChoiceThenTheDefaultThenAnyInNameOrder) {
    const struct {
        const char* what;
        std::vector<std::string> files; // below the root
        std::string choice;
        std::optional<std::string> found;
    } cases[] = {
        {"nothing anywhere", {}, "", std::nullopt},
        {"the user's choice wins, there or not",
         {"usr/share/sounds/sf2/default-GM.sf2"},
         "/home/me/kit.sf2",
         "/home/me/kit.sf2"},
        {"the sf2 default before the sf3 one and before others",
         {"usr/share/sounds/sf2/A.sf2", "usr/share/sounds/sf3/default-GM.sf3",
          "usr/share/sounds/sf2/default-GM.sf2"},
         "",
         "usr/share/sounds/sf2/default-GM.sf2"},
        {"the sf3 default",
         {"usr/share/sounds/sf3/default-GM.sf3"},
         "",
         "usr/share/sounds/sf3/default-GM.sf3"},
        {"any other below sounds, in name order, case of the ending ignored",
         {"usr/share/sounds/sf2/Zeta.SF2", "usr/share/sounds/sf2/Beta.sf2",
          "usr/share/sounds/sf2/notes.txt"},
         "",
         "usr/share/sounds/sf2/Beta.sf2"},
        {"sounds before soundfonts",
         {"usr/share/soundfonts/A.sf2", "usr/share/sounds/x/Z.sf3"},
         "",
         "usr/share/sounds/x/Z.sf3"},
        {"soundfonts when sounds has none",
         {"usr/share/soundfonts/GeneralUser.sf2", "usr/share/sounds/beep.wav"},
         "",
         "usr/share/soundfonts/GeneralUser.sf2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        for (const std::string& file : c.files) {
            std::filesystem::create_directories((root.path() / file).parent_path());
            touch(root.path() / file);
        }
        const auto found = find_soundfont(root.path(), c.choice);
        if (!c.found) {
            EXPECT_FALSE(found);
        } else if (c.found->front() == '/') {
            EXPECT_EQ(found, std::filesystem::path(*c.found));
        } else {
            EXPECT_EQ(found, root.path() / *c.found);
        }
    }
}

TEST(SoundFontFinder, ADanglingDefaultIsPassedOver) {
    TempDir root;
    const auto sf2 = root.path() / "usr/share/sounds/sf2";
    std::filesystem::create_directories(sf2);
    std::filesystem::create_symlink(root.path() / "removed.sf2", sf2 / "default-GM.sf2");
    touch(sf2 / "TimGM6mb.sf2");
    EXPECT_EQ(find_soundfont(root.path(), ""), sf2 / "TimGM6mb.sf2");
}

// An output that renders nothing, for the choice among backends.
class SilentOutput final : public AudioOutput {
  public:
    explicit SilentOutput(std::string driver) { format_.driver = std::move(driver); }
    const AudioFormat& format() const override { return format_; }

  private:
    AudioFormat format_;
};

AudioBackend refusing(const std::string& name, const std::string& reason) {
    return {name,
            [reason](const AudioOptions&, AudioMixer&,
                     AudioFailure) -> std::unique_ptr<AudioOutput> { throw AudioError(reason); }};
}

AudioBackend opening(const std::string& name) {
    return {name, [name](const AudioOptions&, AudioMixer&, AudioFailure) {
                return std::make_unique<SilentOutput>(name);
            }};
}

TEST(AudioOutputChoice, TheFirstThatOpensOrEveryReason) {
    AudioMixer mixer;
    const auto chosen = open_audio_output(
        {refusing("JACK", "no JACK server is running"), opening("PulseAudio"), opening("ALSA")}, {},
        mixer, {});
    EXPECT_EQ(chosen->format().driver, "PulseAudio");
    try {
        open_audio_output({refusing("JACK", "no JACK server is running"),
                           refusing("ALSA", "no sound device can be opened")},
                          {}, mixer, {});
        ADD_FAILURE() << "opened";
    } catch (const AudioError& e) {
        EXPECT_STREQ(e.what(), "No audio output could be opened.\nJACK: no JACK server is "
                               "running\nALSA: no sound device can be opened");
    }
}

TEST(AudioOutputChoice, TheConsoleLineSaysDriverRateAndBuffer) {
    const AudioFormat format{"JACK", 48000.0, 256, 0.0107};
    EXPECT_EQ(describe(format), "Tarvelo Synth sounds through JACK: 48000 Hz, 256 frames per "
                                "period (5.3 ms), output latency 10.7 ms");
}

// A source that adds a constant and notes the clock of each block.
class Constant final : public AudioSource {
  public:
    explicit Constant(float value) : value_(value) {}
    void render(float* left, float* right, int frames, const BlockTime& when) override {
        for (int i = 0; i < frames; ++i) {
            left[i] += value_;
            right[i] -= value_;
        }
        clocks.push_back(when.clock);
    }
    std::vector<double> clocks;

  private:
    float value_;
};

TEST(AudioMixer, EverySourceAddsIntoClearedChannelsUntilRemoved) {
    AudioMixer mixer;
    Constant a(0.25f);
    Constant b(0.5f);
    ASSERT_TRUE(mixer.add(&a));
    ASSERT_TRUE(mixer.add(&b));
    std::vector<float> left(4, 9.0f);
    std::vector<float> right(4, 9.0f);
    mixer.mix(left.data(), right.data(), 4, BlockTime{10.0});
    EXPECT_EQ(left, std::vector<float>(4, 0.75f));
    EXPECT_EQ(right, std::vector<float>(4, -0.75f));
    mixer.remove(&a);
    mixer.mix(left.data(), right.data(), 4, BlockTime{11.0});
    EXPECT_EQ(left, std::vector<float>(4, 0.5f));
    EXPECT_EQ(a.clocks, std::vector<double>{10.0});
    EXPECT_EQ(b.clocks, (std::vector<double>{10.0, 11.0}));

    std::vector<Constant> many(AudioMixer::MAX_SOURCES, Constant(0.0f));
    int added = 0;
    for (Constant& c : many) {
        added += mixer.add(&c) ? 1 : 0;
    }
    EXPECT_EQ(added, AudioMixer::MAX_SOURCES - 1); // b holds one place
}

// Callbacks that come late by up to 2 ms each, as a busy scheduler wakes them: the estimate
// keeps to an even grid close to the true period starts, and starts afresh after a dropout.
TEST(PeriodClock, CallbackJitterIsSmoothedAndADropoutStartsAfresh) {
    const double rate = 48000.0;
    const int frames = 256;
    const double period = frames / rate;
    PeriodClock clock(rate);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> late(0.0, 0.002);
    double previous = 0.0;
    double worst_step = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double truth = 100.0 + i * period;
        const double start = clock.period_start(truth + late(rng), frames);
        if (i >= 500) {
            EXPECT_NEAR(start - truth, 0.001, 0.0005) << i; // the mean lateness, steadily
            worst_step = std::max(worst_step, std::abs(start - previous - period));
        }
        previous = start;
    }
    EXPECT_LT(worst_step, 0.00005);
    const double after_dropout = 100.0 + 2000 * period + 0.5;
    EXPECT_DOUBLE_EQ(clock.period_start(after_dropout, frames), after_dropout);
}

} // namespace
} // namespace tarvelo::testing
