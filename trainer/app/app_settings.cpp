#include <exception>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/settings/config.h"

namespace tarvelo {

nlohmann::ordered_json App::_load_config() {
    SettingsRead read = read_config_file(cfg_path());
    settings_damaged_ = read.damaged;
    return std::move(read.record);
}

void App::_save_config() {
    const OutputSlot& audio_out = rig_.output(PortRole::audio_out);
    const OutputSlot& led_out = rig_.output(PortRole::led_out);
    _cfg = settings_record(
        SettingsValues{
            .tempo = fields_.tempo_var.get().value_or(100),
            .offset_ms = fields_.offset_var.get().value_or(0),
            .sync_ms = fields_.audio_lag_var.get().value_or(0),
            .play_mode = fields_.mode_var.get(),
            .view_mode = fields_.view_mode.get(),
            .sound_on = audio_out.on.get(),
            .last_mid = fields_.mid_var.get(),
            .in_port = rig_.kit.in_port_name,
            .out_port = trim(audio_out.name.get()),
            .led_port = trim(led_out.name.get()),
            .led_enabled = led_out.on.get(),
            // A pre-roll field holding no number keeps the value the record last held.
            .preroll_sec = preroll_or_saved(),
            .lane_mute_affects_led = fields_.lane_mute_affects_led.get(),
            .lane_colors = display_.lane_colors,
        },
        _cfg);
    if (settings_damaged_) {
        // What the user had set is not lost to a slip of the hand in the file: the damaged file
        // is kept beside the new one.
        try {
            const std::filesystem::path bad = keep_aside(cfg_path());
            if (!bad.empty()) {
                host().console("The settings file could not be read; it is kept as " +
                               path_to_utf8(bad));
            }
        } catch (const FileError& e) {
            host().console("Settings not saved: the unreadable " + path_to_utf8(cfg_path()) +
                           " could not be kept aside (" + e.what() + ")");
            return;
        }
        settings_damaged_ = false;
    }
    try {
        write_config_file(cfg_path(), _cfg);
    } catch (const std::exception& e) {
        // The record keeps the new values and the next save tries again; the user is not
        // troubled with a box for an optional file.
        host().console(std::string("Settings could not be saved: ") + e.what());
    }
}

void App::open_track_mixer() {
    _open_track_mixer();
}

void App::open_advanced_dialog() {
    _open_advanced_dialog();
}

void App::open_lane_colors_dialog() {
    _open_lane_colors_dialog();
}

void App::choose_play_mode(const std::string& mode) {
    fields_.mode_var.set(mode);
    _on_advanced_changed();
}

void App::_open_track_mixer() {
    if (!song().chart) {
        host().show_info("Tracks", "No MIDI loaded.");
        return;
    }
    host().run_track_mixer();
}

void App::choose_tracks(const std::set<int>& drums, const std::set<int>& mutes) {
    playback_.choose_tracks(drums, mutes);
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
    fields_.play_mode.set(fields_.mode_var.get());
    follow_routing();
    playback_.sync_outputs();
    _save_config();
}

void App::_open_lane_colors_dialog() {
    host().run_lane_colors_dialog();
}

void App::choose_lane_color(int note, const std::string& color) {
    display_.lane_colors.set(note, color);
    _save_config();
    _redraw();
}

} // namespace tarvelo
