// The own audio's windows: the Config menu's entries, the "Synthesizer" dialog and the "Audio"
// window, over the built-in synthesizer rendered to memory.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "tests/audio/audio_helpers.h"
#include "tests/audio/sound_fixtures.h"
#include "tests/support/fakes.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/own_audio_dialogs.h"

namespace tarvelo::testing {
namespace {

struct AudioWindow {
    AudioWindow()
        : prefs(preferences_path(dir.dirs().config_dir), [](const std::string&) {}),
          engine(
              {TEST_SOUNDFONT, 256, "/"}, [](const std::string&) {},
              [](const AudioOptions&, AudioMixer& mixer, const AudioFailure&) {
                  return std::make_unique<OfflineAudioOutput>(mixer, RATE, 256, 0.0);
              }),
          audio(engine, prefs, clock, SongStream::Mode::pumped), ports(system, engine) {}
    ~AudioWindow() { window.reset(); }

    MainWindow& start() {
        window = std::make_unique<MainWindow>(dir.dirs(), clock, ports, nullptr, &output);
        window->box_sink = [](const std::string&, const std::string&, const std::string&) {};
        window->set_own_audio({&audio, &prefs, {}});
        window->start();
        return *window;
    }
    // A song in the song folder with its recording, and a drum stem where asked.
    std::filesystem::path put_song(bool drum_stem) {
        const std::filesystem::path folder = dir.dirs().mid_dir;
        std::filesystem::create_directories(folder);
        const auto sound = tone(440.0, 0.5, 48000);
        write_sound(folder / "song.wav", WAV, 48000, 1, sound);
        if (drum_stem) {
            write_sound(folder / "song.drums.wav", WAV, 48000, 1, sound);
        }
        return folder / "song.mid";
    }

    TempAppDir dir;
    FakeClock clock;
    FakePorts system;
    OutputPump output;
    JsonStore prefs;
    SynthEngine engine;
    TrainerAudio audio;
    SynthPorts ports;
    std::unique_ptr<MainWindow> window;
};

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(OwnAudioWindows, TheConfigMenuHearsTheKitAndOpensTheWindows) {
    AudioWindow w;
    MainWindow& mw = w.start();
    ASSERT_NE(entry(mw.config_menu(), "Synthesizer\u2026"), nullptr);
    ASSERT_NE(entry(mw.config_menu(), "Audio\u2026"), nullptr);
    QAction* hear = entry(mw.config_menu(), "Hear the kit");
    ASSERT_NE(hear, nullptr);
    ASSERT_TRUE(hear->isCheckable());
    hear->trigger();
    EXPECT_TRUE(mw.app().fields().hear_the_kit.get());
    EXPECT_TRUE(w.prefs.get_bool("hear_the_kit", false));
    EXPECT_NE(w.engine.synth(), nullptr);
    hear->trigger();
    EXPECT_FALSE(w.prefs.get_bool("hear_the_kit", true));
    EXPECT_EQ(w.engine.synth(), nullptr);
}

TEST(OwnAudioWindows, TheSynthesizerDialogShowsWhatIsInUseAndKeepsTheChoice) {
    AudioWindow w;
    w.audio.hear_the_kit(true);
    SynthDialog dialog(nullptr, w.audio, {});
    EXPECT_EQ(dialog.windowTitle(), "Synthesizer");
    EXPECT_EQ(dialog.soundfont_edit()->text().toStdString(), TEST_SOUNDFONT.string());
    EXPECT_EQ(dialog.buffer_box()->value(), 256);
    EXPECT_TRUE(dialog.in_use_label()->text().contains("TimGM6mb.sf2"));
    EXPECT_EQ(dialog.buffer_box()->accessibleName(), "Buffer (frames):");

    dialog.buffer_box()->setValue(128);
    dialog.ok_button()->click();
    EXPECT_EQ(w.prefs.get_int("synth_period_frames", 0), 128);
    EXPECT_EQ(w.prefs.get_string("synth_soundfont", ""), TEST_SOUNDFONT.string());
    EXPECT_EQ(w.engine.settings().period_frames, 128);
    // Taken at once: the synthesizer sounds on with the new settings.
    EXPECT_NE(w.engine.synth(), nullptr);
    EXPECT_FALSE(w.engine.take_failure());
}

TEST(OwnAudioWindows, TheAudioWindowOffersWhatTheLoadedSongHas) {
    struct Case {
        const char* what;
        bool loaded;
        bool drum_stem;
    };
    for (const Case c : {Case{"no song", false, false}, Case{"one file", true, false},
                         Case{"with a drum stem", true, true}}) {
        SCOPED_TRACE(c.what);
        AudioWindow w;
        if (c.loaded) {
            w.audio.open_song_audio(w.put_song(c.drum_stem), "song.mid", 120.0);
        }
        SongAudioDialog dialog(nullptr, w.audio, {});
        EXPECT_EQ(dialog.windowTitle(), "Audio");
        EXPECT_EQ(dialog.mute_drums_box()->isEnabled(), c.drum_stem);
        EXPECT_EQ(dialog.offset_box()->isEnabled(), c.loaded);
        EXPECT_TRUE(dialog.on_box()->isChecked());
        EXPECT_EQ(dialog.volume_box()->value(), 80);
        if (c.loaded) {
            EXPECT_EQ(dialog.offset_box()->value(), 120) << "the folder's delay";
        }
    }
}

TEST(OwnAudioWindows, TheAudioWindowKeepsEveryChangeAtOnce) {
    AudioWindow w;
    w.audio.open_song_audio(w.put_song(true), "song.mid", 0.0);
    SongAudioDialog dialog(nullptr, w.audio, {});
    dialog.volume_box()->setValue(55);
    dialog.mute_drums_box()->setChecked(true);
    dialog.offset_box()->setValue(-250);
    EXPECT_EQ(w.prefs.get_int("song_audio_volume", 0), 55);
    EXPECT_TRUE(w.prefs.get_bool("song_audio_mute_drums", false));
    EXPECT_EQ(w.audio.song_offset_ms(), -250);

    dialog.on_box()->setChecked(false);
    EXPECT_FALSE(w.prefs.get_bool("song_audio_on", true));
    EXPECT_EQ(w.audio.song_audio(), nullptr);
    dialog.on_box()->setChecked(true);
    EXPECT_NE(w.audio.song_audio(), nullptr);
}

} // namespace
} // namespace tarvelo::testing
