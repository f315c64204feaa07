/*
 * Describes an open output in one line and picks the output to use by trying backends in list
 * order. The first that opens wins; the reasons of those that failed are gathered for the final
 * error.
 */
#include "trainer/audio/device/audio_output.h"

#include <cstdio>

#include "trainer/audio/device/fluid_audio_output.h"
#include "trainer/audio/device/jack_audio_output.h"

namespace tarvelo {

// With 256 frames at 48000 Hz the period reads 5.3 ms, and a latency of 512 frames reads 10.7 ms.
std::string describe(const AudioFormat& format) {
    const double period_ms = format.period_frames / format.sample_rate * 1000.0;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Tarvelo Synth sounds through %s: %.0f Hz, %d frames per period (%.1f ms), "
                  "output latency %.1f ms",
                  format.driver.c_str(), format.sample_rate, format.period_frames, period_ms,
                  format.output_latency * 1000.0);
    return line;
}

std::vector<AudioBackend> system_audio_backends() {
    return {
        {"JACK", &open_jack_output},
        {"PulseAudio",
         [](const AudioOptions& options, AudioMixer& mixer, AudioFailure failure) {
             return open_fluid_output(FluidDriver::pulseaudio, options, mixer, std::move(failure));
         }},
        {"ALSA",
         [](const AudioOptions& options, AudioMixer& mixer, AudioFailure failure) {
             return open_fluid_output(FluidDriver::alsa, options, mixer, std::move(failure));
         }},
    };
}

std::unique_ptr<AudioOutput> open_audio_output(const std::vector<AudioBackend>& backends,
                                               const AudioOptions& options, AudioMixer& mixer,
                                               const AudioFailure& failure) {
    std::string reasons;
    for (const AudioBackend& backend : backends) {
        try {
            // The failure callback is copied for each attempt, so a backend that fails to open
            // doesn't use it up for the next.
            return backend.open(options, mixer, failure);
        } catch (const AudioError& e) {
            reasons += "\n" + backend.name + ": " + e.what();
        }
    }
    throw AudioError("No audio output could be opened." + reasons);
}

} // namespace tarvelo
