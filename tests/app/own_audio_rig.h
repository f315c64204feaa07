#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/audio/audio_helpers.h"
#include "tests/support/harness.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/midi_io/port_names.h"

namespace tarvelo::testing {

// An App over the fakes with the trainer's own audio rendered to memory: the built-in
// synthesizer over the test SoundFont, its output a sound card without a device on the fake
// clock, the song's recording read when the test turns the reader. Settings and songs can be
// placed before start().
struct OwnAudioRig {
    explicit OwnAudioRig(std::filesystem::path soundfont = TEST_SOUNDFONT)
        : prefs(preferences_path(h.dir.dirs().config_dir),
                [this](const std::string& line) { console.push_back(line); }),
          engine(
              {std::move(soundfont), PERIOD, "/"},
              [this](const std::string& line) { console.push_back(line); }, opener()),
          audio(engine, prefs, h.clock, SongStream::Mode::pumped), ports(h.ports, engine) {
        h.ports.inputs = {"Kit"};
        h.ports.outputs = {"Midi Through"};
        h.port_system = &ports;
        h.audio = &audio;
        h.prefs = &prefs;
    }
    ~OwnAudioRig() { h.app_ptr.reset(); } // the App lets go of the synthesizer first

    App& start() { return h.start(); }
    // The program ends and starts again over the same folder and preferences.
    App& restart() {
        h.app_ptr.reset();
        h.scheduler.pending.clear();
        return h.start();
    }

    // Time goes on in small steps as the program's threads would take it: the frame tick and
    // the timers, the song events due, the recording's reader, the audio output.
    void run_for(double seconds) {
        constexpr double STEP = 0.004;
        for (double gone = 0.0; gone < seconds; gone += STEP) {
            h.clock.t += STEP;
            h.scheduler.advance(STEP * 1000.0);
            h.pump();
            if (SongAudio* song = audio.song_audio()) {
                song->pump();
            }
            if (OfflineAudioOutput* open = live_output()) {
                open->render_until(h.clock.t);
            }
        }
    }
    // The output while the engine has it open (it goes when the engine's last user leaves).
    OfflineAudioOutput* live_output() const { return engine.format() ? output : nullptr; }
    // The frame of the rendered output a clock reading falls on.
    double frame_of(double clock) const { return (clock - output_start) * RATE; }

    AudioOpener opener() {
        return [this](const AudioOptions&, AudioMixer& mixer,
                      const AudioFailure& failure) -> std::unique_ptr<AudioOutput> {
            if (refuse) {
                throw AudioError(*refuse);
            }
            fail = failure;
            output_start = h.clock.t;
            auto made = std::make_unique<OfflineAudioOutput>(mixer, RATE, PERIOD, output_start);
            made->set_drift(drift);
            output = made.get();
            return made;
        };
    }

    static constexpr int PERIOD = 256;
    Harness h;
    std::vector<std::string> console;
    std::optional<std::string> refuse; // the audio output cannot be opened, for this reason
    AudioFailure fail;                 // makes the running output fail
    double drift = 0.0;                // of the sound card's crystal, for outputs opened later
    OfflineAudioOutput* output = nullptr;
    double output_start = 0.0;
    JsonStore prefs;
    SynthEngine engine;
    TrainerAudio audio;
    SynthPorts ports;
};

} // namespace tarvelo::testing
