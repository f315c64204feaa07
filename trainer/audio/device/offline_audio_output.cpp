/*
 * Renders the mixer into memory on demand, with a clock worked out from the count of frames
 * rendered instead of real time.
 */
#include "trainer/audio/device/offline_audio_output.h"

namespace tarvelo {

OfflineAudioOutput::OfflineAudioOutput(AudioMixer& mixer, double sample_rate, int period_frames,
                                       double start_clock, bool keep)
    : mixer_(mixer), start_clock_(start_clock), keep_(keep),
      period_left_(static_cast<std::size_t>(period_frames)),
      period_right_(static_cast<std::size_t>(period_frames)) {
    format_.driver = "memory";
    format_.sample_rate = sample_rate;
    format_.period_frames = period_frames;
}

double OfflineAudioOutput::next_period_clock() const {
    // At 48000 Hz and a drift of 0.001, 48048 frames take one second. The drift applies to all
    // frames so far, so changing it midway moves the clock.
    return start_clock_ + static_cast<double>(rendered_) / (format_.sample_rate * (1.0 + drift_));
}

void OfflineAudioOutput::render_period() {
    const int n = format_.period_frames;
    mixer_.mix(period_left_.data(), period_right_.data(), n,
               BlockTime{next_period_clock(), format_.output_latency, format_.sample_rate});
    rendered_ += n;
    if (keep_) {
        left_.insert(left_.end(), period_left_.begin(), period_left_.end());
        right_.insert(right_.end(), period_right_.begin(), period_right_.end());
    }
}

void OfflineAudioOutput::render_until(double clock) {
    // The bound is inclusive: from 0 with 480 frames at 48000 Hz, asking for 0.01 renders two
    // periods.
    while (next_period_clock() <= clock) {
        render_period();
    }
}

} // namespace tarvelo
