#include <exception>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/midi_io/port_names.h"

namespace tarvelo {

void App::start_own_audio() {
    if (OwnAudio* audio = env_.audio) {
        // Set before MIDI In opens: the port's thread reads it from then on.
        rig_.kit.monitor = [audio](std::span<const std::uint8_t> bytes, double ts) {
            audio->kit_message(bytes, ts);
        };
        if (audio->hears_the_kit()) {
            try {
                audio->hear_the_kit(true);
                fields_.hear_the_kit.set(true);
            } catch (const std::exception& e) {
                host().console(std::string("The kit cannot be heard: ") + e.what());
            }
        }
    }
}

void App::switch_hear_the_kit(bool on) {
    if (env_.audio == nullptr) {
        fields_.hear_the_kit.set(false);
        return;
    }
    try {
        env_.audio->hear_the_kit(on);
        fields_.hear_the_kit.set(on);
    } catch (const std::exception& e) {
        fields_.hear_the_kit.set(false);
        host().show_error(BUILT_IN_SYNTH_NAME,
                          std::string("The kit cannot be heard:\n") + e.what());
    }
}

void App::check_own_audio() {
    OwnAudio* audio = env_.audio;
    if (audio == nullptr) {
        return;
    }
    if (const auto failure = audio->take_synth_failure()) {
        OutputSlot& sound = rig_.output(PortRole::audio_out);
        if (sound.usable() && trim(sound.name.get()) == BUILT_IN_SYNTH_NAME) {
            // As when the port could not be opened: the box, and Sound off.
            close_output(sound);
            output_failed(sound, *failure);
        } else {
            fields_.status_var.set(std::string(BUILT_IN_SYNTH_NAME) + ": " + *failure);
        }
    }
    for (const std::string& problem : audio->take_song_problems()) {
        host().console(problem);
        fields_.status_var.set(problem);
    }
}

void App::open_song_audio() {
    const std::string said = playback_.open_song_audio();
    if (!said.empty()) {
        host().console(said);
        fields_.status_var.set(said);
    }
}

} // namespace tarvelo
