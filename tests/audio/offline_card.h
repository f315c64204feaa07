#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "trainer/audio/device/audio_source.h"

namespace tarvelo::testing {

// A sound card rendered to memory: periods of frames at its nominal rate, its crystal a little
// off (drift: 1e-4 runs 0.01 % fast against the monotonic clock), the block clock it reports
// jittering the way callbacks do. It keeps every frame it rendered and knows when each one was
// really heard.
class OfflineCard {
  public:
    double rate = 48000.0;
    int period = 256;
    double latency = 0.008;
    double drift = 0.0;
    double jitter = 0.0; // largest error of a reported block clock, seconds
    double t0 = 1000.0;  // clock reading at which the first frame is rendered

    std::vector<float> left, right;

    // The clock reading at which frame j (since the first) is heard.
    double heard_at(std::int64_t j) const {
        return t0 + latency + static_cast<double>(j) / (rate * (1.0 + drift));
    }
    // The clock reading at which the next period begins.
    double next_clock() const { return heard_at(frames()) - latency; }
    std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }

    // Renders one period of the source.
    void render(AudioSource& source) {
        BlockTime when;
        when.clock = next_clock() + (jitter > 0.0 ? spread_(random_) * jitter : 0.0);
        const std::size_t at = left.size();
        left.resize(at + period, 0.0f);
        right.resize(at + period, 0.0f);
        when.output_latency = latency;
        when.sample_rate = rate;
        source.render(left.data() + at, right.data() + at, period, when);
    }

  private:
    std::mt19937 random_{7};
    std::uniform_real_distribution<double> spread_{-1.0, 1.0};
};

// The frames at which a click starts: the first of each run above the threshold, runs at least
// `gap` frames apart.
inline std::vector<std::int64_t> onsets(const std::vector<float>& samples, float threshold,
                                        std::int64_t gap) {
    std::vector<std::int64_t> found;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(samples.size()); ++i) {
        if (std::abs(samples[i]) > threshold && (found.empty() || i - found.back() >= gap)) {
            found.push_back(i);
        }
    }
    return found;
}

// The loudest frame of each click found by onsets(), within `span` frames of its start: where a
// stretched click, smeared over the stretcher's window, is heard.
inline std::vector<std::int64_t> peaks(const std::vector<float>& samples, float threshold,
                                       std::int64_t gap, std::int64_t span) {
    std::vector<std::int64_t> found = onsets(samples, threshold, gap);
    for (std::int64_t& frame : found) {
        const auto end = std::min<std::int64_t>(frame + span, std::ssize(samples));
        for (std::int64_t i = frame; i < end; ++i) {
            frame = std::abs(samples[i]) > std::abs(samples[frame]) ? i : frame;
        }
    }
    return found;
}

} // namespace tarvelo::testing
