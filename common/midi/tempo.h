#pragma once

#include <cstdint>

namespace tarvelo::midi {

// Microseconds per quarter note for a tempo in beats per minute: the nearest whole number of
// 60,000,000 / bpm, exact halves to the even neighbour (512 BPM -> 117,188; 1,536 -> 39,062).
// bpm must be positive.
std::uint64_t bpm2tempo(double bpm);

// The largest tempo a set-tempo event can hold (three bytes).
inline constexpr std::uint32_t MAX_TEMPO = 0xFFFFFF;

} // namespace tarvelo::midi
