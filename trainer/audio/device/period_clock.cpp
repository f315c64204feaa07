/*
 * Predicts each period's start from the frames before it, nudged towards the measured time; a
 * first call or large gap starts afresh.
 */
#include "trainer/audio/device/period_clock.h"

#include <cmath>

namespace tarvelo {

double PeriodClock::period_start(double now, int frames) {
    if (!expected_ || std::abs(now - *expected_) > RESYNC_SECONDS) {
        expected_ = now;
    } else {
        *expected_ += PULL * (now - *expected_);
    }
    const double start = *expected_;
    *expected_ += frames / sample_rate_;
    return start;
}

} // namespace tarvelo
