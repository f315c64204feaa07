#include "trainer/audio/stream/audio_sync.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

namespace {

// How far back the fit looks: older anchors weigh e^(-age / MEMORY).
constexpr double MEMORY_SECONDS = 20.0;
// Anchors must cover this much clock time before a rate is fitted; before, only the offset.
constexpr double RATE_SPAN_SECONDS = 2.0;
// An anchor this far off the line means a step in the audio (frames lost by the driver, a
// change of its latency): the fit begins again from there.
constexpr double STEP_SECONDS = 0.010;
// A smaller step (one lost period is a few milliseconds) hides in the jitter of one anchor,
// but not in a run of them all this far off on the same side: at the end of such a run the
// line moves by the run's mean offset, where the fit would take seconds to come round.
constexpr double SMALL_STEP_SECONDS = 0.001;
constexpr int SMALL_STEP_RUN = 16;

} // namespace

void AudioSync::cue(std::uint64_t id, const PlayTiming& timing) {
    clear();
    cue_ = id;
    timing_ = timing;
}

void AudioSync::clear() {
    *this = AudioSync();
}

void AudioSync::add(const AudioAnchor& anchor) {
    if (cue_ == 0 || anchor.cue != cue_) {
        return;
    }
    const double y = anchor.position - timing_.position(anchor.clock);
    const double off = weight_ > 0.0 ? anchor.position - fitted(anchor.clock) : 0.0;
    const int side = off > SMALL_STEP_SECONDS ? 1 : off < -SMALL_STEP_SECONDS ? -1 : 0;
    if (side == 0 || side != run_side_) {
        run_ = 0;
        run_sum_ = 0.0;
    }
    run_side_ = side;
    run_ += side != 0 ? 1 : 0;
    run_sum_ += off;
    if (std::abs(off) > STEP_SECONDS) {
        weight_ = sx_ = sy_ = sxx_ = sxy_ = span_ = 0.0;
    } else if (run_ == SMALL_STEP_RUN) {
        // The line moves by the run's mean offset; its slope stays.
        const double step = run_sum_ / run_;
        sy_ += step * weight_;
        sxy_ += step * sx_;
        run_ = 0;
        run_sum_ = 0.0;
    }
    if (weight_ == 0.0) {
        first_clock_ = last_clock_ = anchor.clock;
    }
    const double decay = std::exp(-std::max(0.0, anchor.clock - last_clock_) / MEMORY_SECONDS);
    const double x = anchor.clock - first_clock_;
    weight_ = weight_ * decay + 1.0;
    sx_ = sx_ * decay + x;
    sy_ = sy_ * decay + y;
    sxx_ = sxx_ * decay + x * x;
    sxy_ = sxy_ * decay + x * y;
    span_ = std::max(span_, x);
    last_clock_ = std::max(last_clock_, anchor.clock);
}

AudioSync::Line AudioSync::line() const {
    if (weight_ == 0.0) {
        return {};
    }
    const double denominator = weight_ * sxx_ - sx_ * sx_;
    double slope = 0.0;
    if (span_ >= RATE_SPAN_SECONDS && denominator > 1e-12 * weight_ * sxx_) {
        slope = (weight_ * sxy_ - sx_ * sy_) / denominator;
    }
    return {(sy_ - slope * sx_) / weight_, slope};
}

double AudioSync::fitted(double now) const {
    const Line l = line();
    return timing_.position(now) + l.intercept + l.slope * (now - first_clock_);
}

PlayTiming AudioSync::timing() const {
    const Line l = line();
    if (!timing_.start_ts || (l.intercept == 0.0 && l.slope == 0.0)) {
        return timing_;
    }
    // The same origin and offset; speed and start time such that the position is the line's.
    PlayTiming followed = timing_;
    followed.speed = timing_.speed + l.slope;
    followed.start_ts =
        (*timing_.start_ts * timing_.speed - l.intercept + l.slope * first_clock_) / followed.speed;
    return followed;
}

double AudioSync::position(double now) {
    double p = fitted(now);
    if (given_ && now >= last_now_) {
        p = std::max(p, last_position_);
    }
    if (!given_ || now >= last_now_) {
        given_ = true;
        last_now_ = now;
        last_position_ = p;
    }
    return p;
}

} // namespace tarvelo
