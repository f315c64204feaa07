#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "trainer/midi_io/kit_processor.h"

namespace tarvelo::testing {

// Lane indices the kit tests name.
inline constexpr int KICK = 0;
inline constexpr int SNARE = 1;
inline constexpr int TOM_1 = 2;
inline constexpr int RIDE = 7;

// Kit messages on the drum channel.
inline std::vector<std::uint8_t> note_on(int note, int velocity) {
    return {0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}
inline std::vector<std::uint8_t> note_off(int note) {
    return {0x89, static_cast<std::uint8_t>(note), 0x40};
}
inline std::vector<std::uint8_t> pedal(int value) {
    return {0xB9, 4, static_cast<std::uint8_t>(value)};
}

// The lane note a stroke landed on, 0 for no stroke.
inline int landed(const std::optional<KitStroke>& stroke) {
    return stroke ? stroke->note : 0;
}

} // namespace tarvelo::testing
