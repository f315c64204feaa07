#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvelo {

// Which tracks the synthesizer plays.
enum class PlayMode { drums_only, all_instruments, all_except_drums };

// The modes as the "Mode:" box offers them and the settings keep them, in enum order.
inline constexpr std::array<std::string_view, 3> PLAY_MODE_TEXTS = {"Drums only", "All instruments",
                                                                    "All except drums"};

// The mode a text names; a text of none of the three (a hand-edited settings file) plays every
// track, as "All instruments" does.
constexpr PlayMode play_mode_from_text(std::string_view text) {
    for (std::size_t i = 0; i < PLAY_MODE_TEXTS.size(); ++i) {
        if (PLAY_MODE_TEXTS[i] == text) {
            return static_cast<PlayMode>(i);
        }
    }
    return PlayMode::all_instruments;
}

} // namespace tarvelo
