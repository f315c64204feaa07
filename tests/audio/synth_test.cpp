// The built-in synthesizer rendered to memory: each message sounds at the FluidSynth block
// nearest to its due time plus the scheduling delay, whatever the audio period; strokes sound
// in the next block; Stop silences what was scheduled; SoundFonts that cannot be loaded say why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/midi/gm_drums.h"
#include "tests/audio/audio_helpers.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/synth/synth.h"

namespace tarvelo::testing {
namespace {

using midi::Message;
using ::testing::HasSubstr;

// Frames from a block's start to the first frame heard of the wood block: its attack.
constexpr std::int64_t MAX_ATTACK = 32;

Message wood_block() {
    return Message::note_on(gm::DRUM_CHANNEL, WOOD_BLOCK, 100);
}

// Notes handed over at their due times, as the output scheduler does: by then the device has
// rendered every period that began before.
TEST(Synth, AMessageDueInsideAPeriodSoundsAtTheBlockOfItsFrame) {
    for (const int period : {64, 100, 256, 1000, 1024}) {
        SCOPED_TRACE(period);
        SynthRig rig(period);
        std::vector<double> dues;
        for (int i = 0; i < 9; ++i) {
            // Spread over every position inside a period (and inside a block).
            const double phase = (i / 9.0) * period / RATE;
            dues.push_back(START + 0.5 + i * 0.75 + phase);
        }
        for (const double due : dues) {
            rig.output.render_until(due);
            rig.synth.schedule(wood_block(), due);
        }
        rig.output.render_until(dues.back() + 1.0);

        std::optional<std::int64_t> attack; // frames from a block's start to the first heard
        for (const double due : dues) {
            const double frame = rig.frame_of(due + rig.synth.scheduling_delay());
            const std::int64_t block = nearest_block(frame);
            const auto onset = first_onset(rig.output.left(), block - 2 * Synth::BLOCK_FRAMES);
            ASSERT_TRUE(onset);
            if (!attack) {
                attack = *onset - block;
                EXPECT_GE(*attack, 0);
                EXPECT_LT(*attack, MAX_ATTACK);
            }
            // The same frame in every block; a frame's wobble is the tails of earlier notes.
            EXPECT_NEAR(static_cast<double>(*onset - block), static_cast<double>(*attack), 1.0)
                << "due at " << due;
            EXPECT_LE(std::abs(static_cast<double>(block) - frame), Synth::BLOCK_FRAMES / 2.0);
        }
    }
}

TEST(Synth, AMessageHandedOverLateSoundsInTheNextBlockAndTimeStaysInOrder) {
    SynthRig rig(256);
    rig.output.render_until(START + 1.0);
    const std::int64_t next = rig.output.frames_rendered();
    // Due a second ago: nothing can be earlier than the frames not yet rendered.
    rig.synth.schedule(wood_block(), START);
    rig.output.render_until(START + 1.5);
    const auto onset = first_onset(rig.output.left(), 0);
    ASSERT_TRUE(onset);
    EXPECT_GE(*onset, next);
    EXPECT_LT(*onset, next + MAX_ATTACK);
}

TEST(Synth, PlayNowSoundsInTheNextBlockRendered) {
    for (const int period : {64, 1000}) {
        SCOPED_TRACE(period);
        SynthRig rig(period);
        rig.output.render_until(START + 0.3);
        const std::int64_t next = rig.output.frames_rendered();
        rig.synth.play_now(wood_block());
        rig.output.render_until(START + 0.6);
        const auto onset = first_onset(rig.output.left(), 0);
        ASSERT_TRUE(onset);
        EXPECT_GE(*onset, next);
        // The first block that starts in a period not yet rendered.
        const std::int64_t block =
            (next + Synth::BLOCK_FRAMES - 1) / Synth::BLOCK_FRAMES * Synth::BLOCK_FRAMES;
        EXPECT_LT(*onset, block + MAX_ATTACK);
    }
}

// Stop sends All Notes Off at once on every channel: what the song had scheduled on them and
// that is not yet heard stays silent; other channels are not touched.
TEST(Synth, AllNotesOffNowDropsWhatWasScheduledOnItsChannel) {
    SynthRig rig(256);
    rig.synth.schedule(wood_block(), START + 0.5);
    rig.synth.schedule(Message::note_on(0, 60, 100), START + 0.5);
    rig.output.render_until(START + 0.1);
    rig.synth.play_now(Message::control_change(gm::DRUM_CHANNEL, 123, 0));
    rig.output.render_until(START + 1.0);
    // The piano alone: its onset is not before its time.
    const auto piano = first_onset(rig.output.left(), 0);
    ASSERT_TRUE(piano);
    EXPECT_GE(static_cast<double>(*piano),
              rig.frame_of(START + 0.5 + rig.synth.scheduling_delay()) - Synth::BLOCK_FRAMES / 2);

    SynthRig reset_rig(256);
    reset_rig.synth.schedule(wood_block(), START + 0.5);
    reset_rig.synth.schedule(Message::note_on(0, 60, 100), START + 0.5);
    reset_rig.synth.reset();
    reset_rig.output.render_until(START + 1.0);
    EXPECT_FALSE(first_onset(reset_rig.output.left(), 0));
}

// A click is heard from the exact frame of its time, at any place in a period or a block: its
// sound, begun there, is what the recording holds.
TEST(SynthClick, SoundsFromTheExactFrameOfItsTime) {
    for (const int period : {64, 100, 256, 1024}) {
        SCOPED_TRACE(period);
        SynthRig rig(period);
        const std::vector<float>& sound = rig.synth.click_sound(100);
        ASSERT_FALSE(sound.empty());
        std::vector<float> sound_left;
        for (std::size_t i = 0; i < sound.size(); i += 2) {
            sound_left.push_back(sound[i]);
        }
        const auto attack = first_onset(sound_left, 0);
        ASSERT_TRUE(attack);
        std::vector<double> dues;
        for (int i = 0; i < 7; ++i) {
            // Far enough apart for each sound to die away; every phase in a block.
            dues.push_back(START + 0.5 + i * 0.6 + (i * 9.3) / RATE);
        }
        for (const double due : dues) {
            rig.output.render_until(due);
            rig.synth.click(100, due);
        }
        rig.output.render_until(dues.back() + 1.0);
        const std::vector<float>& left = rig.output.left();
        for (const double due : dues) {
            const auto frame = static_cast<std::int64_t>(
                std::llround(rig.frame_of(due + rig.synth.scheduling_delay())));
            const auto onset = first_onset(left, frame - 2 * Synth::BLOCK_FRAMES);
            ASSERT_TRUE(onset) << due;
            EXPECT_EQ(*onset - frame, *attack) << "due at " << due;
            for (std::size_t i = 0; i < 200; ++i) {
                ASSERT_NEAR(left[static_cast<std::size_t>(frame) + i], sound[2 * i], 1e-6) << i;
            }
        }
    }
}

// The click's sound is the synthesizer's own side stick at the click's velocity: a note of the
// song struck on a block's edge sounds the same, sample for sample.
TEST(SynthClick, SoundsAsTheSideStickNoteAtItsVelocity) {
    for (const int velocity : {20, 64, 100, 127}) {
        SCOPED_TRACE(velocity);
        SynthRig rig(256);
        // Due where the scheduling delay puts it on a block's first frame.
        const double due = START + 1024 / RATE - rig.synth.scheduling_delay() + 40 * 64 / RATE;
        rig.synth.schedule(Message::note_on(gm::DRUM_CHANNEL, gm::SIDE_STICK, velocity), due);
        rig.synth.schedule(Message::note_off(gm::DRUM_CHANNEL, gm::SIDE_STICK, 0), due);
        rig.output.render_until(START + 3.0);
        const auto frame = nearest_block(rig.frame_of(due + rig.synth.scheduling_delay()));
        const std::vector<float>& sound =
            rig.synth.click_sound(static_cast<std::uint8_t>(velocity));
        ASSERT_GT(sound.size(), 2000u);
        const std::vector<float>& left = rig.output.left();
        const std::vector<float>& right = rig.output.right();
        // The strike itself the same to -80 dB (its first 20 ms). The reverb's tail after it
        // moves on from where the synthesizer's clock stands, so that its phase differs from
        // note to note: the same loudness.
        constexpr std::size_t STRIKE = 1000;
        double heard_tail = 0.0;
        double kept_tail = 0.0;
        for (std::size_t i = 0; i < sound.size() / 2; ++i) {
            const auto at = static_cast<std::size_t>(frame) + i;
            if (i < STRIKE) {
                ASSERT_NEAR(left[at], sound[2 * i], 1e-4) << i;
                ASSERT_NEAR(right[at], sound[2 * i + 1], 1e-4) << i;
            } else {
                heard_tail += left[at] * left[at] + right[at] * right[at];
                kept_tail += sound[2 * i] * sound[2 * i] + sound[2 * i + 1] * sound[2 * i + 1];
            }
        }
        EXPECT_NEAR(kept_tail, heard_tail, heard_tail * 0.2);
        // Nothing of the note left out where the click's sound ends: below -60 dB after it.
        EXPECT_LT(peak_of(left, frame + static_cast<std::int64_t>(sound.size() / 2) + 64,
                          frame + static_cast<std::int64_t>(sound.size())),
                  1e-3f);
    }
    // Louder with the velocity.
    SynthRig rig(256);
    const auto loudest = [&rig](std::uint8_t v) {
        const std::vector<float>& sound = rig.synth.click_sound(v);
        return peak_of(sound, 0, static_cast<std::int64_t>(sound.size()));
    };
    EXPECT_LT(loudest(40), loudest(100));
    EXPECT_LT(loudest(100), loudest(127));
}

// Stop's All Notes Off on the drum channel drops the clicks not yet heard and lets one that
// rings die away; All Sound Off and a reset silence it at once.
TEST(SynthClick, StopDropsTheClicksNotYetHeard) {
    const struct {
        const char* name;
        int control; // on the drum channel; 0: a reset
        bool rings_on;
    } cases[] = {{"All Notes Off", 123, true}, {"All Sound Off", 120, false}, {"reset", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SynthRig rig(256);
        const double delay = rig.synth.scheduling_delay();
        rig.synth.click(127, START + 0.2);
        rig.synth.click(127, START + 0.8);
        rig.output.render_until(START + 0.2 + delay + 0.01);
        if (c.control == 0) {
            rig.synth.reset();
        } else {
            rig.synth.play_now(Message::control_change(gm::DRUM_CHANNEL, c.control, 0));
        }
        const std::int64_t stopped = rig.output.frames_rendered();
        rig.output.render_until(START + 1.5);
        const std::vector<float>& left = rig.output.left();
        const auto after = first_onset(left, stopped + 256);
        EXPECT_EQ(after.has_value(), c.rings_on);
        // The second click is never heard.
        EXPECT_FALSE(first_onset(left, static_cast<std::int64_t>(rig.frame_of(START + 0.7))));
    }
}

TEST(Synth, WhatCannotBeLoadedSaysWhyWithThePath) {
    TempDir dir;
    const auto text_file = dir.path() / "notes.sf2";
    std::ofstream(text_file) << "not a SoundFont at all";
    const auto truncated = dir.path() / "cut.sf2";
    {
        std::ifstream in(TEST_SOUNDFONT, std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {dir.path() / "missing.sf2", "does not exist"},
        {dir.path(), "does not exist"},
        {text_file, "is no SoundFont"},
        {truncated, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Synth synth(c.path, RATE, 0.01);
            ADD_FAILURE() << "loaded";
        } catch (const SynthError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
            EXPECT_THAT(e.what(), HasSubstr(c.path.string()));
        }
    }
}

} // namespace
} // namespace tarvelo::testing
