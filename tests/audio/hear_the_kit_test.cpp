// The kit heard on the built-in synthesizer: each stroke goes from MIDI In's thread straight
// to the synthesizer without allocating, sounds on the drum channel whatever channel the kit
// sends on, and sounds in the first period rendered after it came, at its frame in a period.
#include <gtest/gtest.h>

#include "tests/audio/audio_helpers.h"
#include "tests/support/counted_allocations.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/synth/synth_engine.h"
#include "trainer/audio/trainer_audio.h"

namespace tarvelo::testing {
namespace {

constexpr int PERIOD = 256;
constexpr std::int64_t MAX_ATTACK = 32;

// The trainer's own audio with the kit heard, its output rendered to memory.
struct HeardKit {
    HeardKit()
        : prefs(dir.path() / "prefs.json", [](const std::string&) {}),
          engine(
              {TEST_SOUNDFONT, PERIOD, "/"}, [](const std::string&) {},
              [this](const AudioOptions&, AudioMixer& mixer, const AudioFailure&) {
                  auto made = std::make_unique<OfflineAudioOutput>(mixer, RATE, PERIOD, START);
                  output = made.get();
                  return std::unique_ptr<AudioOutput>(std::move(made));
              }),
          audio(engine, prefs, clock) {
        audio.hear_the_kit(true);
    }
    TempDir dir;
    FakeClock clock;
    JsonStore prefs;
    SynthEngine engine;
    TrainerAudio audio;
    OfflineAudioOutput* output = nullptr;
};

TEST(HearTheKit, AStrokeOnAnyChannelSoundsAsTheDrumNoteAndNothingElseSounds) {
    using Bytes = std::vector<std::uint8_t>;
    const std::uint8_t wood = WOOD_BLOCK;
    const struct {
        Bytes in;
        bool heard;
    } cases[] = {
        {{0x99, wood, 90}, true},  {{0x90, wood, 90}, true}, // a kit on channel 1
        {{0x99, wood, 0}, false},                            // a release
        {{0x89, wood, 64}, false}, {{0xB9, 4, 90}, false},   // the hi-hat pedal's position
        {{0x99, wood}, false},     {{}, false},
    };
    // The drum channel's wood block at velocity 90, played at once.
    SynthRig drum(PERIOD);
    drum.output.render_until(START + 0.1);
    drum.synth.play_now(midi::Message::note_on(9, WOOD_BLOCK, 90));
    drum.output.render_until(START + 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        HeardKit kit;
        kit.output->render_until(START + 0.1);
        // Struck at the first frame not yet rendered, where play_now() sounds.
        kit.audio.kit_message(c.in, START + kit.output->frames_rendered() / RATE);
        kit.output->render_until(START + 0.5);
        if (c.heard) {
            EXPECT_EQ(kit.output->left(), drum.output.left());
        } else {
            EXPECT_FALSE(first_onset(kit.output->left(), 0));
        }
    }
}

TEST(HearTheKit, AStrokeReachesTheSynthesizerWithoutAllocating) {
    HeardKit kit;
    kit.output->render_until(START + 0.1);
    const std::vector<std::uint8_t> messages[] = {
        {0x99, WOOD_BLOCK, 100}, {0x89, WOOD_BLOCK, 0}, {0xB9, 4, 30}, {0x90, 38, 70}};
    CountedAllocations counted;
    for (int i = 0; i < 20; ++i) {
        for (const auto& m : messages) {
            kit.audio.kit_message(m, START + 0.1);
        }
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_EQ(counted.locks(), 0u);
    kit.output->render_until(START + 0.3);
    EXPECT_TRUE(first_onset(kit.output->left(), 0));
}

// The song's events and the kit's strokes handed to the synthesizer from the sending threads:
// neither a lock nor an allocation, whichever way a message comes.
TEST(HearTheKit, TheSynthesizersHandOverNeitherLocksNorAllocates) {
    SynthRig rig(PERIOD);
    rig.output.render_until(START + 0.1);
    const midi::Message messages[] = {
        midi::Message::note_on(9, WOOD_BLOCK, 100), midi::Message::note_off(9, WOOD_BLOCK, 0),
        midi::Message::program_change(0, 5),        midi::Message::pitchwheel(0, -300),
        midi::Message::control_change(9, 123, 0),
    };
    CountedAllocations counted;
    for (int i = 0; i < 20; ++i) {
        for (const auto& m : messages) {
            rig.synth.schedule(m, START + 0.1 + i * 0.01);
            rig.synth.play_now(m);
        }
        rig.synth.strike(WOOD_BLOCK, 90, START + 0.1);
        rig.synth.click(static_cast<std::uint8_t>(60 + i), START + 0.1 + i * 0.01);
    }
    rig.synth.reset();
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_EQ(counted.locks(), 0u);
}

// The audio thread mixes the clicks in, many at once and across periods, and stops them,
// without a lock or an allocation.
TEST(HearTheKit, TheClicksAreMixedInWithoutLockingOrAllocating) {
    SynthRig rig(PERIOD);
    rig.output.render_until(START + 0.1);
    std::vector<float> left(PERIOD);
    std::vector<float> right(PERIOD);
    for (int i = 0; i < 300; ++i) { // more than the room for clicks: the rest are lost
        rig.synth.click(static_cast<std::uint8_t>(1 + i % 127), START + 0.1 + i * 0.001);
    }
    rig.synth.play_now(midi::Message::control_change(9, 123, 0));
    rig.synth.click(100, START + 0.6);
    CountedAllocations counted;
    for (int p = 0; p < 200; ++p) {
        BlockTime when;
        when.clock = START + 0.1 + p * PERIOD / RATE;
        when.sample_rate = RATE;
        if (p == 100) {
            rig.synth.play_now(midi::Message::control_change(9, 120, 0));
        }
        rig.synth.render(left.data(), right.data(), PERIOD, when);
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_EQ(counted.locks(), 0u);
}

// Strokes struck at a frame relative to the first frame not yet rendered (negative: in periods
// already rendered, as behind a capture driver's latency or when the MIDI client's cycle ran
// after the audio output's) and the block they sound from, relative to the same frame: the
// block their frame lies in, never one of the next period.
TEST(HearTheKit, AStrokeSoundsInTheFirstPeriodRenderedFromTheBlockOfItsFrame) {
    const struct {
        int period;
        double struck;
        std::int64_t block;
    } cases[] = {
        {256, -156, 64},          // frame 100 of the period before: frame 100 of this one
        {256, -56, 192},          // frame 200
        {256, 100, 64},           // in the period about to be rendered: where it falls
        {256, 240, 192},          // in its last block: there, not in the next period
        {256, -20, 192},          // the last frames of the period before: this one's last block
        {256, 100 - 3 * 256, 64}, // three periods before: still frame 100
        {256, 10.0 * RATE, 0},    // a time the output has not reached: at once
        {64, -54, 0},             // a period of one block: its start
        {64, -14, 0},
        {64, 40, 0},
        {1024, -524, 448},
        {1024, -24, 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.period << " frames, struck at " << c.struck);
        SynthRig rig(c.period);
        rig.output.render_until(START + 0.2);
        const std::int64_t next = rig.output.frames_rendered();
        rig.synth.strike(WOOD_BLOCK, 100, START + (static_cast<double>(next) + c.struck) / RATE);
        rig.output.render_until(START + 0.6);
        const auto onset = first_onset(rig.output.left(), 0);
        ASSERT_TRUE(onset);
        EXPECT_GE(*onset, next + c.block);
        EXPECT_LT(*onset, next + c.block + MAX_ATTACK);
    }
}

} // namespace
} // namespace tarvelo::testing
