#include "common/midi/tempo.h"

#include <cmath>

namespace tarvelo::midi {

std::uint64_t bpm2tempo(double bpm) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::uint64_t>(std::nearbyint(60'000'000.0 / bpm));
}

} // namespace tarvelo::midi
