#include "trainer/chart/vocabulary.h"

namespace tarvelo {

std::string note_label(int note) {
    for (const auto& [n, label] : NOTE_LABELS) {
        if (n == note) {
            return std::string(label);
        }
    }
    return std::to_string(note);
}

std::optional<int> key_note(char lower_key) {
    for (const auto& [key, note] : KEY_NOTE_MAP) {
        if (key == lower_key) {
            return note;
        }
    }
    return std::nullopt;
}

LaneColors::LaneColors() {
    entries_.reserve(LANE_COLORS.size());
    for (const auto& [note, color] : LANE_COLORS) {
        entries_.emplace_back(note, std::string(color));
    }
}

std::optional<std::string> LaneColors::get(int note) const {
    for (const auto& [n, color] : entries_) {
        if (n == note) {
            return color;
        }
    }
    return std::nullopt;
}

void LaneColors::set(int note, std::string color) {
    for (auto& [n, c] : entries_) {
        if (n == note) {
            c = std::move(color);
            return;
        }
    }
    entries_.emplace_back(note, std::move(color));
}

} // namespace tarvelo
