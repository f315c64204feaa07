/*
 * Debounces Start/Stop, words the countdown and bounds the tempo, with the time read from one
 * clock.
 */
#include "trainer/play/transport.h"

#include <algorithm>

#include "common/text.h"

namespace tarvelo {

namespace {

constexpr double DEBOUNCE_S = 0.2;

} // namespace

bool Transport::accept_toggle() {
    const double now = clock_.now();
    if (now - last_toggle_ts < DEBOUNCE_S) {
        return false;
    }
    // Only accepted toggles move the mark: after one at 10.0 s, 10.1 and 10.15 are dropped and
    // 10.25 passes.
    last_toggle_ts = now;
    return true;
}

std::optional<Transport::CountdownStep> Transport::countdown() const {
    if (!timing.start_ts) {
        return std::nullopt;
    }
    const double left = *timing.start_ts - clock_.now();
    if (left > 0) {
        return CountdownStep{"Start in " + one_decimal(left) + "s", true};
    }
    return CountdownStep{"GO!", false};
}

long long Transport::tempo_percent(std::optional<long long> typed) {
    return std::clamp(typed.value_or(100), 50LL, 200LL);
}

} // namespace tarvelo
