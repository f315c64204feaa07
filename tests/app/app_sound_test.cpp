// The built-in synthesizer through the App: Sound on "Tarvelo Synth" plays the song at the
// frames of its notes, its failures give the box a port that cannot be opened gives, the kit
// is heard on it, and an empty song folder gets the starter songs once.
#include <algorithm>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/midi/gm_drums.h"
#include "tests/app/own_audio_rig.h"

namespace tarvelo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* ON_THE_SYNTH =
    R"({"out_port": "Tarvelo Synth", "sound_on": true, "led_enabled": false,
        "preroll_sec": 0.0, "play_mode": "All instruments"})";

TEST(OwnSound, SoundOnTheBuiltInSynthesizerPlaysEveryNoteAtItsFrame) {
    OwnAudioRig rig;
    rig.h.put_settings(ON_THE_SYNTH);
    App& app = rig.start();
    ASSERT_TRUE(app.rig().output(PortRole::audio_out).usable());
    std::vector<NoteSpec> notes;
    for (int i = 0; i < 8; ++i) {
        notes.push_back({0.5 + 0.25 * i, WOOD_BLOCK});
    }
    rig.h.load_notes(notes);
    rig.run_for(0.1);
    app.start();
    const double start = *app.timing().start_ts;
    rig.run_for(3.0);

    const double delay = rig.engine.synth()->scheduling_delay();
    std::optional<std::int64_t> attack;
    for (const NoteSpec& note : notes) {
        const double frame = rig.frame_of(start + note.t + delay);
        const std::int64_t block = nearest_block(frame);
        const auto onset = first_onset(rig.output->left(), block - 2 * Synth::BLOCK_FRAMES);
        ASSERT_TRUE(onset) << "note at " << note.t;
        EXPECT_LE(std::abs(static_cast<double>(block) - frame), Synth::BLOCK_FRAMES / 2.0);
        if (!attack) {
            attack = *onset - block;
            EXPECT_GE(*attack, 0);
            EXPECT_LT(*attack, 4 * Synth::BLOCK_FRAMES);
        }
        EXPECT_NEAR(static_cast<double>(*onset - block), static_cast<double>(*attack), 1.0)
            << "note at " << note.t;
    }
}

TEST(OwnSound, AStarterSongSoundsOnTheBuiltInSynthesizerFromItsFirstNote) {
    OwnAudioRig rig;
    rig.h.put_settings(ON_THE_SYNTH);
    App& app = rig.start();
    ASSERT_FALSE(app.fields().mid_choices.get().empty());
    app.load_song(); // the first starter song, chosen at start-up
    ASSERT_TRUE(app.song().chart);
    rig.run_for(0.1);
    app.start();
    const double start = *app.timing().start_ts;
    rig.run_for(2.5);

    const double delay = rig.engine.synth()->scheduling_delay();
    const auto& events = app.song().chart->full_events;
    const auto first = std::find_if(events.begin(), events.end(),
                                    [](const TimedMessage& e) { return e.msg.is_note_on(); });
    ASSERT_NE(first, events.end());
    const std::int64_t block = nearest_block(rig.frame_of(start + first->t + delay));
    const auto onset = first_onset(rig.output->left(), 0);
    ASSERT_TRUE(onset);
    EXPECT_GE(*onset, block);
    EXPECT_LT(*onset, block + 4 * Synth::BLOCK_FRAMES);
    // Every note of the first two seconds is heard from its frame on.
    for (const TimedMessage& e : events) {
        if (e.msg.is_note_on() && e.msg.velocity() > 0 && e.t < 2.0) {
            const double frame = rig.frame_of(start + e.t + delay);
            const auto heard = first_onset(rig.output->left(), nearest_block(frame), 1e-3f);
            ASSERT_TRUE(heard);
            EXPECT_LT(*heard - nearest_block(frame), 4 * Synth::BLOCK_FRAMES) << "note at " << e.t;
        }
    }
}

TEST(OwnSound, TheStartUpChoiceTakesTheBuiltInSynthesizerWhereNoWavetableIsListed) {
    struct Case {
        std::vector<std::string> outputs;
        const char* kept;
        const char* chosen;
    };
    const Case cases[] = {
        {{"Midi Through"}, "Gone", "Tarvelo Synth"},
        {{"Midi Through", "Microsoft GS Wavetable Synth"}, "Gone", "Microsoft GS Wavetable Synth"},
        {{"Midi Through"}, "Midi Through", "Midi Through"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        OwnAudioRig rig;
        rig.h.ports.outputs = c.outputs;
        rig.h.put_settings(std::string(R"({"led_enabled": false, "out_port": ")") + c.kept + "\"}");
        App& app = rig.start();
        EXPECT_EQ(app.rig().output(PortRole::audio_out).name.get(), c.chosen);
    }
}

TEST(OwnSound, WithoutAMidiSystemTheBuiltInSynthesizerIsOfferedAndPlaysTheSong) {
    OwnAudioRig rig;
    rig.h.ports.midi_available = false;
    rig.h.put_settings(R"({"in_port": "Kit", "out_port": "Midi Through",
                           "led_port": "Tarvelo Synth", "led_enabled": true,
                           "preroll_sec": 0.0, "play_mode": "All instruments"})");
    App& app = rig.start();
    const auto said_unavailable = [&rig] {
        return std::count(rig.h.host.console_lines.begin(), rig.h.host.console_lines.end(),
                          "MIDI support unavailable - MIDI input skipped.");
    };
    const PortLists offered = app.offered_port_names();
    EXPECT_THAT(offered.at(PortRole::midi_in), IsEmpty());
    EXPECT_THAT(offered.at(PortRole::audio_out), ElementsAre("Tarvelo Synth"));
    EXPECT_THAT(offered.at(PortRole::led_out), IsEmpty());
    EXPECT_EQ(app.rig().kit.in_port_name, "");
    EXPECT_EQ(app.rig().output(PortRole::audio_out).name.get(), "Tarvelo Synth");
    EXPECT_EQ(app.rig().output(PortRole::led_out).name.get(), "");
    // The MIDI ports say so as ever: the console line once, the box from LED Out's switch.
    EXPECT_EQ(said_unavailable(), 1);
    ASSERT_THAT(rig.h.host.boxes, SizeIs(1));
    EXPECT_EQ(rig.h.host.boxes[0].title, "MIDI");
    EXPECT_EQ(rig.h.host.boxes[0].text, MIDI_UNAVAILABLE_TEXT);
    EXPECT_FALSE(app.rig().output(PortRole::led_out).on.get());

    // Chosen in the dialog, Sound on: it opens without a word, and nothing of the system does.
    app.open_port_dialog();
    EXPECT_THAT(rig.h.host.dialogs, ElementsAre("ports"));
    app.choose_ports(
        {{PortRole::midi_in, ""}, {PortRole::audio_out, "Tarvelo Synth"}, {PortRole::led_out, ""}});
    EXPECT_EQ(said_unavailable(), 1);
    app.switch_sound(true);
    EXPECT_TRUE(app.rig().output(PortRole::audio_out).usable());
    EXPECT_THAT(rig.h.host.boxes, SizeIs(1));
    EXPECT_THAT(rig.h.read_settings(), HasSubstr(R"("out_port": "Tarvelo Synth")"));
    EXPECT_THAT(rig.h.read_settings(), HasSubstr(R"("sound_on": true)"));
    EXPECT_TRUE(rig.h.ports.opened.empty());

    std::vector<NoteSpec> notes;
    for (int i = 0; i < 4; ++i) {
        notes.push_back({0.5 + 0.25 * i, WOOD_BLOCK});
    }
    rig.h.load_notes(notes);
    rig.run_for(0.1);
    app.press_play();
    ASSERT_TRUE(app.timing().start_ts);
    const double start = *app.timing().start_ts;
    rig.run_for(2.0);
    const double delay = rig.engine.synth()->scheduling_delay();
    for (const NoteSpec& note : notes) {
        const std::int64_t block = nearest_block(rig.frame_of(start + note.t + delay));
        const auto heard = first_onset(rig.output->left(), block - 2 * Synth::BLOCK_FRAMES);
        ASSERT_TRUE(heard) << "note at " << note.t;
        EXPECT_LT(*heard - block, 4 * Synth::BLOCK_FRAMES) << "note at " << note.t;
    }

    // LED Out stays what it is without a MIDI system, whichever name it is given.
    app.switch_led(true);
    ASSERT_THAT(rig.h.host.boxes, SizeIs(2));
    EXPECT_EQ(rig.h.host.boxes[1].title, "MIDI");
    EXPECT_FALSE(app.rig().output(PortRole::led_out).on.get());
}

TEST(OwnSound, ASynthesizerThatCannotSoundGivesTheMidiOutBoxAndSwitchesSoundOff) {
    const std::filesystem::path damaged = TempAppDir().path() / "damaged.sf2";
    struct Case {
        const char* what;
        std::filesystem::path soundfont;
        std::optional<std::string> refuse;
        const char* reason;
    };
    const Case cases[] = {
        {"no SoundFont", "/nowhere/gm.sf2", std::nullopt, "gm.sf2"},
        {"a damaged SoundFont", damaged, std::nullopt, "damaged.sf2"},
        {"no audio device", TEST_SOUNDFONT, "no audio device answers", "no audio device answers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnAudioRig rig(c.soundfont);
        std::ofstream(damaged) << "RIFF, but no SoundFont";
        rig.refuse = c.refuse;
        rig.h.put_settings(ON_THE_SYNTH);
        App& app = rig.start();
        ASSERT_THAT(rig.h.host.boxes, SizeIs(1));
        EXPECT_EQ(rig.h.host.boxes[0].kind, "error");
        EXPECT_EQ(rig.h.host.boxes[0].title, "MIDI Out");
        EXPECT_THAT(rig.h.host.boxes[0].text, HasSubstr("Audio-Out could not be opened:\n"));
        EXPECT_THAT(rig.h.host.boxes[0].text, HasSubstr(c.reason));
        EXPECT_FALSE(app.rig().output(PortRole::audio_out).on.get());
    }
}

TEST(OwnSound, AnOutputThatFailsWhilePlayingGivesTheBoxAndTheSongPlaysOn) {
    OwnAudioRig rig;
    rig.h.put_settings(ON_THE_SYNTH);
    App& app = rig.start();
    rig.h.load_notes({{0.5, WOOD_BLOCK}, {5.0, WOOD_BLOCK}});
    app.start();
    rig.run_for(1.0);
    rig.fail("the JACK server went away");
    rig.run_for(0.1);

    ASSERT_THAT(rig.h.host.boxes, SizeIs(1));
    EXPECT_EQ(rig.h.host.boxes[0].title, "MIDI Out");
    EXPECT_EQ(rig.h.host.boxes[0].text,
              "Audio-Out could not be opened:\nthe JACK server went away");
    EXPECT_FALSE(app.rig().output(PortRole::audio_out).on.get());
    EXPECT_EQ(app.fields().play_btn_text.get(), "Stop");
    EXPECT_GT(app.play_position(rig.h.clock.now()), 1.0);

    // Switched on again, it sounds again.
    app.switch_sound(true);
    EXPECT_TRUE(app.rig().output(PortRole::audio_out).usable());
    EXPECT_THAT(rig.h.host.boxes, SizeIs(1));
}

TEST(OwnSound, AFailureWhileOnlyTheKitIsHeardIsSaidOnTheStatusLine) {
    OwnAudioRig rig;
    rig.h.put_settings(R"({"led_enabled": false})");
    App& app = rig.start();
    app.switch_hear_the_kit(true);
    rig.run_for(0.1);
    rig.fail("the JACK server went away");
    rig.run_for(0.05);
    EXPECT_TRUE(rig.h.host.boxes.empty());
    EXPECT_EQ(app.fields().status_var.get(), "Tarvelo Synth: the JACK server went away");
}

TEST(OwnSound, HearTheKitPlaysEveryStrokeAtOnceAndIsKept) {
    OwnAudioRig rig;
    rig.h.put_settings(R"({"in_port": "Kit", "led_enabled": false})");
    App& app = rig.start();
    app.switch_hear_the_kit(true);
    EXPECT_TRUE(app.fields().hear_the_kit.get());
    EXPECT_TRUE(rig.prefs.get_bool("hear_the_kit", false));
    rig.run_for(0.1);
    const std::int64_t before = rig.output->frames_rendered();
    // A stroke on channel 1: heard on the drum channel, and judged as ever.
    rig.h.ports.deliver({0x90, WOOD_BLOCK, 110});
    rig.run_for(0.1);
    const auto onset = first_onset(rig.output->left(), 0);
    ASSERT_TRUE(onset);
    EXPECT_GE(*onset, before);
    EXPECT_LT(*onset, before + RATE * 0.02);

    // Kept for the next start; off, the kit is silent again.
    App& again = rig.restart();
    EXPECT_TRUE(again.fields().hear_the_kit.get());
    again.switch_hear_the_kit(false);
    rig.run_for(0.5);
    // Nothing else holds the synthesizer: it no longer sounds at all.
    EXPECT_EQ(rig.live_output(), nullptr);
    EXPECT_EQ(rig.engine.synth(), nullptr);
    rig.h.ports.deliver({0x99, WOOD_BLOCK, 110});
    EXPECT_FALSE(rig.prefs.get_bool("hear_the_kit", true));
}

TEST(OwnSound, HearTheKitWithoutSoundSaysWhyAndStaysOff) {
    OwnAudioRig rig("/nowhere/gm.sf2");
    rig.h.put_settings(R"({"led_enabled": false})");
    App& app = rig.start();
    app.switch_hear_the_kit(true);
    EXPECT_FALSE(app.fields().hear_the_kit.get());
    ASSERT_THAT(rig.h.host.boxes, SizeIs(1));
    EXPECT_EQ(rig.h.host.boxes[0].title, "Tarvelo Synth");
    EXPECT_THAT(rig.h.host.boxes[0].text, HasSubstr("gm.sf2"));
}

TEST(OwnSound, AnEmptySongFolderGetsTheStarterSongsOnce) {
    OwnAudioRig rig;
    App& app = rig.start();
    EXPECT_THAT(app.fields().status_var.get(), HasSubstr("Starter songs"));
    const std::vector<std::string> written = app.fields().mid_choices.get();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(app.fields().mid_var.get(), written.front());

    // Deleted by the user: not written again.
    for (const std::string& name : written) {
        std::filesystem::remove(rig.h.dir.dirs().mid_dir / name);
    }
    App& again = rig.restart();
    EXPECT_TRUE(again.fields().mid_choices.get().empty());
    EXPECT_THAT(again.fields().status_var.get(), HasSubstr("Put .mid in"));
}

} // namespace
} // namespace tarvelo::testing
