/*
 * Plays the mixer through a FluidSynth audio driver, used here without a FluidSynth synthesizer.
 * The constructor fills in the format and settings and then starts the driver, which calls back
 * for each block of frames. The callback stamps the block with a smoothed start time and lets the
 * mixer fill both channels.
 */
#include "trainer/audio/device/fluid_audio_output.h"

#include <atomic>

#include <fluidsynth.h>

#include "trainer/audio/device/period_clock.h"
#include "trainer/base/clock.h"

namespace tarvelo {

namespace {

constexpr double SAMPLE_RATE = 48000.0;
constexpr int PERIODS = 2;

class FluidAudioOutput final : public AudioOutput {
  public:
    FluidAudioOutput(FluidDriver driver, const AudioOptions& options, AudioMixer& mixer)
        : mixer_(mixer), clock_(SAMPLE_RATE), on_audio_thread_(options.audio_thread_start) {
        const bool pulse = driver == FluidDriver::pulseaudio;
        format_.driver = pulse ? "PulseAudio" : "ALSA";
        format_.sample_rate = SAMPLE_RATE;
        format_.period_frames = options.period_frames;
        // The latency is worked out from the buffer size, not measured: 256 frames in 2 periods at
        // 48000 Hz give about 10.7 ms.
        format_.output_latency = options.period_frames * PERIODS / SAMPLE_RATE;
        settings_ = new_fluid_settings();
        fluid_settings_setstr(settings_, "audio.driver", pulse ? "pulseaudio" : "alsa");
        fluid_settings_setnum(settings_, "synth.sample-rate", SAMPLE_RATE);
        fluid_settings_setint(settings_, "audio.period-size", options.period_frames);
        fluid_settings_setint(settings_, "audio.periods", PERIODS);
        // Callbacks may begin before this call returns, so everything the callback reads must be
        // set above.
        driver_ = new_fluid_audio_driver2(settings_, &FluidAudioOutput::callback, this);
        if (driver_ == nullptr) {
            // The destructor doesn't run when a constructor throws, so the settings are freed
            // here.
            delete_fluid_settings(settings_);
            throw AudioError(pulse ? "no sound server answers" : "no sound device can be opened");
        }
    }
    ~FluidAudioOutput() override {
        // The driver goes first: it uses the settings, and its callback uses this object's
        // members.
        delete_fluid_audio_driver(driver_);
        delete_fluid_settings(settings_);
    }

    const AudioFormat& format() const override { return format_; }

  private:
    static int callback(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* self = static_cast<FluidAudioOutput*>(data);
        // exchange gives the old value, so the start hook runs in the first callback only.
        if (!self->started_.exchange(true) && self->on_audio_thread_) {
            self->on_audio_thread_();
        }
        if (nout < 2) {
            return FLUID_FAILED;
        }
        // The clock is read before mixing, so that rendering time doesn't shift the block's start.
        const double start = self->clock_.period_start(SteadyClock().now(), len);
        self->mixer_.mix(out[0], out[1], len,
                         BlockTime{start, self->format_.output_latency, SAMPLE_RATE});
        return FLUID_OK;
    }

    AudioMixer& mixer_;
    AudioFormat format_;
    PeriodClock clock_;
    std::function<void()> on_audio_thread_;
    std::atomic<bool> started_{false};
    fluid_settings_t* settings_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> open_fluid_output(FluidDriver driver, const AudioOptions& options,
                                               AudioMixer& mixer, AudioFailure) {
    return std::make_unique<FluidAudioOutput>(driver, options, mixer);
}

} // namespace tarvelo
