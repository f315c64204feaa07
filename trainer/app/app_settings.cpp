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
    _cfg = settings_record(
        SettingsValues{
            .tempo = tempo_var.get().value_or(100),
            .offset_ms = offset_var.get().value_or(0),
            .sync_ms = audio_lag_var.get().value_or(0),
            .play_mode = mode_var.get(),
            .view_mode = view_mode.get(),
            .sound_on = sound_on.get(),
            .last_mid = mid_var.get(),
            .in_port = in_port_name,
            .out_port = trim(out_var.get()),
            .led_port = trim(led_out_var.get()),
            .led_enabled = led_enabled.get(),
            // A pre-roll field holding no number keeps the value the record last held.
            .preroll_sec = preroll_or_saved(),
            .lane_mute_affects_led = lane_mute_affects_led.get(),
            .lane_colors = lane_colors,
        },
        _cfg);
    if (settings_damaged_) {
        // What the user had set is not lost to a slip of the hand in the file: the damaged file
        // is kept beside the new one.
        std::filesystem::path bad = cfg_path();
        bad += ".bad";
        std::error_code ec;
        std::filesystem::rename(cfg_path(), bad, ec);
        if (ec && std::filesystem::exists(cfg_path())) {
            host().console("Settings not saved: the unreadable " + path_to_utf8(cfg_path()) +
                           " could not be kept as " + path_to_utf8(bad) + ": " + ec.message());
            return;
        }
        if (!ec) {
            host().console("The settings file could not be read; it is kept as " +
                           path_to_utf8(bad));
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
    sync_outputs();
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
    sync_outputs();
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
