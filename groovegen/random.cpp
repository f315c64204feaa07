#include "groovegen/random.h"

#include <array>
#include <limits>

namespace tarvelo::groovegen {

Rng& process_rng() {
    static Rng rng = [] {
        std::random_device entropy;
        std::array<std::uint32_t, 8> words{};
        for (auto& w : words) {
            w = entropy();
        }
        std::seed_seq seq(words.begin(), words.end());
        return Rng(seq);
    }();
    return rng;
}

long long uniform_int(long long a, long long b, Rng& rng) {
    const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    if (span == 0) { // a..b covers every 64-bit value
        return static_cast<long long>(rng());
    }
    // Rejecting the few lowest outputs leaves a multiple of span values, so the modulo is fair.
    const std::uint64_t reject_below =
        (std::numeric_limits<std::uint64_t>::max() - span + 1) % span;
    std::uint64_t x = rng();
    while (x < reject_below) {
        x = rng();
    }
    return static_cast<long long>(static_cast<std::uint64_t>(a) + x % span);
}

double uniform_real(Rng& rng) {
    return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

bool chance(double p, Rng& rng) {
    return uniform_real(rng) < p;
}

} // namespace tarvelo::groovegen
