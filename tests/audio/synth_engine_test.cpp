// The synthesizer's engine and its port: the first user starts the sound, the last one stops
// it; every failure reaches the port's opener as a PortError with the reason; a failure of the
// running output is reported once; messages sent with a due time sound at its frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "common/midi/gm_drums.h"
#include "tests/audio/audio_helpers.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/synth/synth_prefs.h"
#include "trainer/midi_io/port_names.h"

namespace tarvelo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Outputs rendered to memory, counted as they open and close.
struct MemoryOutputs {
    AudioOpener opener(int period = 256) {
        return [this, period](const AudioOptions&, AudioMixer& mixer,
                              const AudioFailure& failure) -> std::unique_ptr<AudioOutput> {
            if (refuse) {
                throw AudioError(*refuse);
            }
            ++opened;
            fail = failure;
            auto output = std::make_unique<OfflineAudioOutput>(mixer, RATE, period, START);
            current = output.get();
            return output;
        };
    }
    int opened = 0;
    std::optional<std::string> refuse;
    OfflineAudioOutput* current = nullptr;
    AudioFailure fail;
};

struct EngineRig {
    explicit EngineRig(std::filesystem::path soundfont = TEST_SOUNDFONT)
        : engine(
              {std::move(soundfont), 256, "/"},
              [this](const std::string& line) { console.push_back(line); }, outputs.opener()),
          ports(system, engine) {
        system.outputs = {"Midi Through"};
        system.inputs = {"Kit"};
    }
    MemoryOutputs outputs;
    std::vector<std::string> console;
    SynthEngine engine;
    FakePorts system;
    SynthPorts ports;
};

TEST(SynthPorts, TheSynthIsListedLastAndEverythingElseIsTheSystems) {
    EngineRig rig;
    EXPECT_THAT(rig.ports.output_names(), ElementsAre("Midi Through", "Tarvelo Synth"));
    EXPECT_THAT(rig.ports.input_names(), ElementsAre("Kit"));
    rig.ports.open_output("Midi Through");
    rig.ports.open_input("Kit", [](auto) {});
    EXPECT_THAT(rig.system.opened, ElementsAre("out:Midi Through", "in:Kit"));
    EXPECT_EQ(rig.outputs.opened, 0);
    rig.system.midi_available = false;
    EXPECT_FALSE(rig.ports.available());
}

TEST(SynthPorts, TheFirstOpenStartsTheSoundAndTheLastCloseStopsIt) {
    EngineRig rig;
    auto audio = rig.ports.open_output("Tarvelo Synth");
    auto led = rig.ports.open_output("Tarvelo Synth");
    EXPECT_EQ(rig.outputs.opened, 1);
    ASSERT_NE(rig.engine.synth(), nullptr);
    EXPECT_THAT(rig.console, ElementsAre(HasSubstr(TEST_SOUNDFONT.string()),
                                         HasSubstr("through memory: 48000 Hz, 256 frames")));
    audio->close();
    EXPECT_NE(rig.engine.synth(), nullptr);
    led.reset(); // a port dropped without close() leaves all the same
    EXPECT_EQ(rig.engine.synth(), nullptr);
    EXPECT_THROW(audio->send(midi::Message::note_on(9, 38, 100)), PortError);

    rig.ports.open_output("Tarvelo Synth");
    EXPECT_EQ(rig.outputs.opened, 2);
    EXPECT_EQ(rig.console.size(), 2u) << "the SoundFont is loaded once and the output said once";
}

TEST(SynthPorts, WhatKeepsTheSynthSilentIsThePortErrorsText) {
    TempDir empty_root;
    TempDir dir;
    const struct {
        const char* what;
        std::filesystem::path soundfont;
        std::filesystem::path root;
        std::optional<std::string> refuse;
        const char* reason;
    } cases[] = {
        {"no SoundFont on the system", "", empty_root.path(), std::nullopt,
         "No General MIDI SoundFont was found"},
        {"the chosen one is gone", dir.path() / "gone.sf2", "/", std::nullopt, "does not exist"},
        {"no audio device", TEST_SOUNDFONT, "/", "No audio output could be opened.\nJACK: none",
         "No audio output could be opened.\nJACK: none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryOutputs outputs;
        outputs.refuse = c.refuse;
        SynthEngine engine(
            {c.soundfont, 256, c.root}, [](const std::string&) {}, outputs.opener());
        FakePorts system;
        SynthPorts ports(system, engine);
        try {
            ports.open_output("Tarvelo Synth");
            ADD_FAILURE() << "opened";
        } catch (const PortError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
        EXPECT_EQ(engine.synth(), nullptr);
        EXPECT_FALSE(engine.format());
    }
}

TEST(SynthPorts, AFailedOutputIsReportedOnceAndTheNextOpenStartsAnew) {
    EngineRig rig;
    std::vector<std::string> reported;
    rig.engine.on_failure([&](const std::string& reason) { reported.push_back(reason); });
    auto port = rig.ports.open_output("Tarvelo Synth");
    rig.outputs.fail("the JACK server has gone: killed");
    EXPECT_THAT(reported, ElementsAre("the JACK server has gone: killed"));
    EXPECT_EQ(rig.engine.take_failure(), "the JACK server has gone: killed");
    EXPECT_EQ(rig.engine.take_failure(), std::nullopt);
    EXPECT_THROW(port->send(midi::Message::note_on(9, 38, 100)), PortError);

    auto again = rig.ports.open_output("Tarvelo Synth");
    EXPECT_EQ(rig.outputs.opened, 2);
    EXPECT_NE(rig.engine.synth(), nullptr);
}

TEST(SynthEngine, NewSettingsTakeEffectWhileItSoundsAndABadSoundFontIsAFailure) {
    EngineRig rig;
    const TempAppDir dir;
    const std::filesystem::path copy = dir.path() / "copy.sf2";
    std::filesystem::copy_file(TEST_SOUNDFONT, copy);
    auto port = rig.ports.open_output("Tarvelo Synth");

    rig.engine.reconfigure({copy, 128, "/"});
    EXPECT_EQ(rig.engine.soundfont(), copy);
    ASSERT_NE(rig.engine.synth(), nullptr);
    EXPECT_EQ(rig.engine.settings().period_frames, 128);
    EXPECT_EQ(rig.outputs.opened, 2);
    EXPECT_EQ(rig.engine.take_failure(), std::nullopt);

    rig.engine.reconfigure({dir.path() / "gone.sf2", 128, "/"});
    EXPECT_EQ(rig.engine.synth(), nullptr);
    const auto failure = rig.engine.take_failure();
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, HasSubstr("gone.sf2"));

    // Without users the settings wait for the next start.
    port.reset();
    rig.engine.reconfigure({copy, 256, "/"});
    EXPECT_EQ(rig.engine.synth(), nullptr);
    auto again = rig.ports.open_output("Tarvelo Synth");
    EXPECT_EQ(rig.engine.soundfont(), copy);
}

// The output opens for its first user of either kind and closes after the last; the
// synthesizer joins and leaves the open output without reopening it.
TEST(SynthEngine, TheOutputServesTheRecordingAndTheSynthesizerAlike) {
    EngineRig rig;
    rig.engine.acquire_output();
    EXPECT_EQ(rig.outputs.opened, 1);
    EXPECT_EQ(rig.engine.synth(), nullptr);
    EXPECT_EQ(rig.engine.soundfont(), std::nullopt);
    rig.engine.acquire();
    EXPECT_EQ(rig.outputs.opened, 1) << "the synthesizer joins the open output";
    EXPECT_NE(rig.engine.synth(), nullptr);
    rig.engine.release();
    EXPECT_EQ(rig.engine.synth(), nullptr);
    EXPECT_TRUE(rig.engine.format()) << "the recording keeps the output";
    rig.engine.acquire();
    rig.engine.release_output();
    EXPECT_TRUE(rig.engine.format()) << "the synthesizer keeps it in turn";
    rig.engine.release();
    EXPECT_FALSE(rig.engine.format());
    EXPECT_EQ(rig.outputs.opened, 1);
}

// A SoundFont change frees the synthesizer it replaces while another thread keeps handing
// messages over (the sanitizer build sees a use after the free): the hand-over meets the old
// one or the new one, never a freed one, and the new one sounds.
TEST(SynthEngine, AReplacedSynthesizerIsFreedWhileAnotherThreadHandsOverToIt) {
    EngineRig rig;
    const TempAppDir dir;
    const std::filesystem::path copy = dir.path() / "copy.sf2";
    std::filesystem::copy_file(TEST_SOUNDFONT, copy);
    auto port = rig.ports.open_output("Tarvelo Synth");
    std::atomic<bool> done{false};
    std::atomic<int> handed{0};
    std::thread sender([&] {
        while (!done.load()) {
            if (rig.engine.with_synth([](Synth& synth) { synth.strike(WOOD_BLOCK, 90, START); })) {
                ++handed;
            }
            std::this_thread::yield();
        }
    });
    // Each change comes while the sender is handing over: a busy machine may hold the sender
    // back, so its next hand-over is waited for (a few seconds at most).
    auto a_hand_over_after = [&](int before) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (handed.load() <= before && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (int change = 0; change < 4; ++change) {
        a_hand_over_after(handed.load());
        rig.engine.reconfigure({change % 2 == 0 ? copy : TEST_SOUNDFONT, 256, "/"});
        ASSERT_NE(rig.engine.synth(), nullptr);
    }
    a_hand_over_after(handed.load());
    done = true;
    sender.join();
    EXPECT_GT(handed.load(), 0);
    EXPECT_EQ(rig.engine.soundfont(), TEST_SOUNDFONT);
    OfflineAudioOutput& out = *rig.outputs.current;
    port->send(midi::Message::note_on(9, WOOD_BLOCK, 100));
    out.render_until(START + 0.3);
    EXPECT_TRUE(first_onset(out.left(), 0));
}

TEST(SynthPorts, ASendWithADueTimeSoundsAtItsFrameAndAPlainSendAtOnce) {
    EngineRig rig;
    auto port = rig.ports.open_output("Tarvelo Synth");
    OfflineAudioOutput& out = *rig.outputs.current;
    const double delay = rig.engine.synth()->scheduling_delay();
    EXPECT_DOUBLE_EQ(delay, delay_for_period(256));

    const double due = START + 0.2037;
    out.render_until(due);
    port->send_at(midi::Message::note_on(9, WOOD_BLOCK, 100), due);
    out.render_until(START + 1.0);
    const std::int64_t block = nearest_block((due + delay - START) * RATE);
    const auto timed = first_onset(out.left(), 0);
    ASSERT_TRUE(timed);
    EXPECT_GE(*timed, block);
    EXPECT_LT(*timed, block + Synth::BLOCK_FRAMES / 2);

    const std::int64_t next = out.frames_rendered();
    port->send(midi::Message::note_on(9, WOOD_BLOCK, 100));
    out.render_until(START + 1.5);
    const auto now = first_onset(out.left(), next);
    ASSERT_TRUE(now);
    EXPECT_LT(*now, next + Synth::BLOCK_FRAMES / 2);
}

TEST(SynthPrefs, TheSoundFontAndAPeriodInRangeElseTheDefaults) {
    const struct {
        const char* prefs;
        std::string soundfont;
        int period;
    } cases[] = {
        {"{}", "", 256},
        {R"({"synth_soundfont": "/home/me/kit.sf2", "synth_period_frames": 128})",
         "/home/me/kit.sf2", 128},
        {R"({"synth_period_frames": 8})", "", 256},
        {R"({"synth_period_frames": 100000})", "", 256},
        {R"({"synth_period_frames": "64", "synth_soundfont": 3})", "", 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefs);
        TempDir dir;
        std::ofstream(preferences_path(dir.path())) << c.prefs;
        const JsonStore prefs(preferences_path(dir.path()), [](const std::string&) {});
        const SynthSettings settings = synth_settings(prefs);
        EXPECT_EQ(settings.soundfont, std::filesystem::path(c.soundfont));
        EXPECT_EQ(settings.period_frames, c.period);
    }
}

} // namespace
} // namespace tarvelo::testing
