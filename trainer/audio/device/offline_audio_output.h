#pragma once

#include <cstdint>
#include <vector>

#include "trainer/audio/device/audio_output.h"

namespace tarvelo {

// An audio output without a device, for tests and benchmarks: it renders period after period
// on the caller's thread, on a simulated clock that starts at `start_clock` and advances by
// the frames rendered, and keeps what it rendered in memory.
class OfflineAudioOutput final : public AudioOutput {
  public:
    OfflineAudioOutput(AudioMixer& mixer, double sample_rate, int period_frames, double start_clock,
                       bool keep = true);

    const AudioFormat& format() const override { return format_; }

    // A crystal that runs off: the card plays (1 + drift) x its rate in frames per second of
    // the clock while it says its rate.
    void set_drift(double drift) { drift_ = drift; }
    // The clock reading at which the next period starts.
    double next_period_clock() const;
    // Renders one period.
    void render_period();
    // Renders every period that starts at or before the clock reading, as a device would have
    // by then.
    void render_until(double clock);

    // What was rendered, frame 0 at start_clock (only while keeping).
    const std::vector<float>& left() const { return left_; }
    const std::vector<float>& right() const { return right_; }
    std::int64_t frames_rendered() const { return rendered_; }

  private:
    AudioMixer& mixer_;
    AudioFormat format_;
    double start_clock_;
    bool keep_;
    double drift_ = 0.0;
    std::int64_t rendered_ = 0;
    std::vector<float> period_left_;
    std::vector<float> period_right_;
    std::vector<float> left_;
    std::vector<float> right_;
};

} // namespace tarvelo
