#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "trainer/audio/device/audio_mixer.h"

namespace tarvelo {

class JackOrder;

// No audio output could be opened, or the open one failed; what() is the text meant for the
// user.
class AudioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the open output runs, settled when it opens.
struct AudioFormat {
    std::string driver; // "JACK", "PulseAudio", "ALSA", "memory"
    double sample_rate = 48000.0;
    int period_frames = 0;       // frames per audio period (callback)
    double output_latency = 0.0; // seconds from rendering a frame to hearing it
};

// What the open output says once on the console.
std::string describe(const AudioFormat& format);

// The failure of an output that was running (the JACK server went away): the reason as the
// user reads it. Called on the audio system's own thread, once.
using AudioFailure = std::function<void(const std::string& reason)>;

// An open audio device that pulls frames from the mixer on its own thread until it is
// destroyed.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual const AudioFormat& format() const = 0;
};

// Frames per period where the audio driver takes it: low, as the drummer hears it, and what
// PulseAudio and ALSA on a desktop run without dropouts.
inline constexpr int DEFAULT_AUDIO_PERIOD = 256;

// What the output is asked for.
struct AudioOptions {
    // Where the driver takes it (not JACK: the server decides).
    int period_frames = DEFAULT_AUDIO_PERIOD;
    std::string client_name = "Tarvelo Synth";
    // Run once on the audio thread before its first period (its real-time priority).
    std::function<void()> audio_thread_start;
    // Over JACK: where the output's client runs after MIDI In's; nullptr: anywhere.
    JackOrder* jack_order = nullptr;
};

// One way out: JACK, PulseAudio, ALSA. open throws AudioError with its reason.
struct AudioBackend {
    std::string name;
    std::function<std::unique_ptr<AudioOutput>(const AudioOptions&, AudioMixer&, AudioFailure)>
        open;
};

// JACK when a server runs, else PulseAudio (which PipeWire serves as well), else ALSA.
std::vector<AudioBackend> system_audio_backends();

// The first backend that opens; AudioError naming every reason when none does.
std::unique_ptr<AudioOutput> open_audio_output(const std::vector<AudioBackend>& backends,
                                               const AudioOptions& options, AudioMixer& mixer,
                                               const AudioFailure& failure);

} // namespace tarvelo
