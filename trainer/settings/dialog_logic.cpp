#include "trainer/settings/dialog_logic.h"

namespace tarvelo {

std::string track_row_text(const TrackInfo& track) {
    std::string chs;
    for (int ch : track.channels) {
        if (!chs.empty()) {
            chs += ',';
        }
        chs += std::to_string(ch);
    }
    std::string text = track.name;
    text += " (ch:";
    text += chs.empty() ? std::string("-") : chs;
    text += ')';
    return text;
}

std::string lane_color_or_fallback(const LaneColors& colors, int note) {
    return colors.get(note).value_or(FALLBACK_LANE_COLOR);
}

} // namespace tarvelo
