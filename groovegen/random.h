#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace tarvelo::groovegen {

// The engine behind every draw. mt19937_64 is fully specified by the standard library, and the
// draws below are our own arithmetic on its output, so a given seed writes the same groove with
// every compiler and standard library.
using Rng = std::mt19937_64;

// The one process-wide generator. It is seeded once from the system's entropy source, so every
// run writes different grooves; nobody can seed it. Tests and the command line pass their own.
Rng& process_rng();

// A uniform whole number from a to b, both ends included (a <= b).
long long uniform_int(long long a, long long b, Rng& rng);

// A uniform real number in [0, 1) with 53 random bits.
double uniform_real(Rng& rng);

// A chance test: passes when a uniform real number in [0, 1) is below p.
bool chance(double p, Rng& rng);

// A uniform pick of one entry of a non-empty list.
template <typename T> const T& pick(std::span<const T> entries, Rng& rng) {
    return entries[static_cast<std::size_t>(
        uniform_int(0, static_cast<long long>(entries.size()) - 1, rng))];
}

} // namespace tarvelo::groovegen
