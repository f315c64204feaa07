#pragma once

namespace tarvelo {

// How hard a note is meant or a stroke was played.
enum class Dynamics {
    ghost,
    normal,
    accent,
};

} // namespace tarvelo
