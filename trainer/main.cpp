#include <iostream>

#include <QApplication>

#include "common/app_dirs.h"
#include "common/console.h"
#include "common/file_io.h"
#ifdef TARVELO_HAVE_AUDIO
#include "trainer/audio/device/realtime_priority.h"
#include "trainer/audio/synth/synth_engine.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/synth/synth_prefs.h"
#include "trainer/audio/trainer_audio.h"
#endif
#include "trainer/base/clock.h"
#include "trainer/gui/main_window.h"
#include "trainer/midi_io/jack_order.h"
#include "trainer/midi_io/midi_system.h"
#include "trainer/practice/history_db.h"
#include "trainer/settings/json_store.h"

int main(int argc, char** argv) {
    tarvelo::attach_parent_console();
    QApplication qapp(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.tarvelo.trainer");
    const tarvelo::AppDirs dirs = tarvelo::app_dirs();
    const auto say = [](const std::string& line) { std::cout << line << std::endl; };
    if (dirs.user_folders) {
        // Away from the programs the folders are not obvious; say once where they are.
        std::cout << "Songs: " << tarvelo::path_to_utf8(dirs.mid_dir)
                  << ", settings: " << tarvelo::path_to_utf8(dirs.config_dir) << std::endl;
    }
    tarvelo::SteadyClock clock;
    // The preferences of what the settings file does not hold; one store for the whole run.
    tarvelo::JsonStore prefs(tarvelo::preferences_path(dirs.config_dir), say);
#ifdef TARVELO_HAVE_AUDIO
    // The threads whose timing is heard ask for real-time priority as they start.
    tarvelo::RealtimePriority realtime(say);
    // Over JACK, MIDI In's client runs before the synthesizer's in every cycle: a stroke is heard
    // in the period it arrives in.
    tarvelo::JackOrder jack_order;
    // One built-in synthesizer for the program: "Tarvelo Synth", the kit heard, song audio.
    tarvelo::SynthEngine engine(
        tarvelo::synth_settings(prefs), say, tarvelo::system_audio_opener(&jack_order),
        realtime.hook("synthesizer's audio thread", tarvelo::AUDIO_THREAD_PRIORITY));
    tarvelo::TrainerAudio audio(engine, prefs, clock);
    // Whether MIDI can be used is settled once, here.
    std::unique_ptr<tarvelo::MidiPorts> system_ports =
        tarvelo::open_midi_ports("Tarvelo", &jack_order);
    tarvelo::SynthPorts ports(*system_ports, engine);
#else
    // Without its own audio the trainer plays its songs over MIDI only.
    std::unique_ptr<tarvelo::MidiPorts> system_ports = tarvelo::open_midi_ports();
    tarvelo::MidiPorts& ports = *system_ports;
#endif
    // The practice history beside the settings; it never stops the trainer.
    tarvelo::HistoryDb history(tarvelo::history_path(dirs), say);
    tarvelo::MainWindow window(dirs, clock, ports, &history);
#ifdef TARVELO_HAVE_AUDIO
    window.set_own_audio(
        {&audio, &prefs, realtime.hook("output scheduler", tarvelo::SCHEDULER_THREAD_PRIORITY)});
#else
    window.set_own_audio({nullptr, &prefs, {}});
#endif
    window.show();
    window.offer_calibration_at_first_start(true);
    window.start();
    return qapp.exec();
}
