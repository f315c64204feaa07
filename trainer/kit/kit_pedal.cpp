/*
 * Follows one press and release of the pedal, from begin through repeated feed calls, until both
 * ends are known.
 */
#include "trainer/kit/kit_pedal.h"

#include <algorithm>
#include <cstdlib>

namespace tarvelo {

void PedalLearner::begin(std::optional<int> current) {
    active_ = true;
    start_ = current;
    if (current) {
        far_ = low_ = high_ = *current;
    }
}

std::optional<PedalRange> PedalLearner::feed(int value) {
    if (!active_) {
        return std::nullopt;
    }
    if (!start_) {
        start_ = far_ = low_ = high_ = value;
        return std::nullopt;
    }
    low_ = std::min(low_, value);
    high_ = std::max(high_, value);
    if (std::abs(value - *start_) > std::abs(far_ - *start_)) {
        far_ = value;
    }
    // Started at 0 and pressed to 120, the pedal counts as back at 30 or below, as 4 * 30 is not
    // above 120.
    const int pressed = std::abs(far_ - *start_);
    if (pressed < MIN_PEDAL_TRAVEL || 4 * std::abs(value - *start_) > pressed) {
        return std::nullopt;
    }
    active_ = false;
    return PedalRange{far_, far_ > *start_ ? low_ : high_};
}

} // namespace tarvelo
