#pragma once

#include <cstdint>

namespace tarvelo {

// How hard a note is meant or a stroke was played. One byte: a song holds one per note.
enum class Dynamics : std::uint8_t {
    ghost,
    normal,
    accent,
};

} // namespace tarvelo
