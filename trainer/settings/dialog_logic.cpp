#include "trainer/settings/dialog_logic.h"

#include "trainer/app/app.h"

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

void App::_open_track_mixer() {
    if (!chart) {
        host().show_info("Tracks", "No MIDI loaded.");
        return;
    }
    host().run_track_mixer();
}

void App::apply_track_choice(const std::set<int>& drums, const std::set<int>& mutes) {
    drum_tracks = drums;
    muted_tracks = mutes;
    // The sets themselves are not saved; the save only brings typed values into the file.
    _save_config();
    _redraw();
}

void App::_open_advanced_dialog() {
    host().run_advanced_dialog();
}

void App::_on_advanced_changed() {
    _apply_offset();
    _apply_audio_lag();
    play_mode.set(mode_var.get());
    _save_config();
}

void App::_open_lane_colors_dialog() {
    host().run_lane_colors_dialog();
}

void App::apply_lane_color(int note, const std::string& color) {
    lane_colors.set(note, color);
    _save_config();
    _redraw();
}

} // namespace tarvelo
