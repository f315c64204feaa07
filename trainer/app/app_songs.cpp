#include <algorithm>
#include <exception>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/song_folder.h"
#include "trainer/settings/config.h"

namespace tarvelo {

void App::choose_song(const std::string& name) {
    fields_.mid_var.set(name);
}

void App::refresh_songs() {
    _refresh_mid_list();
}

void App::load_song() {
    _load_selected_mid();
}

void App::_refresh_mid_list() {
    const std::filesystem::path& folder = env_.dirs.mid_dir;
    std::error_code ec;
    const std::vector<std::string> names = list_songs(folder, ec);
    if (ec) {
        // The folder is missing and cannot be made, or cannot be read: say so where the user
        // looks, and keep whatever list there was.
        fields_.status_var.set("Cannot read song folder " + path_to_utf8(folder) + ": " +
                               ec.message());
        return;
    }
    fields_.mid_choices.set(names);
    if (names.empty()) {
        fields_.status_var.set("Put .mid in " + path_to_utf8(folder) +
                               " and click \xF0\x9F\x94\x84.");
        return;
    }
    const std::string last_mid = config_last_mid(_cfg);
    if (std::find(names.begin(), names.end(), last_mid) != names.end()) {
        fields_.mid_var.set(last_mid);
    } else if (fields_.mid_var.get().empty()) {
        fields_.mid_var.set(names.front());
    }
}

void App::_load_selected_mid() {
    const std::string name = fields_.mid_var.get();
    if (name.empty()) {
        env_.host.show_info("MIDI", "No file chosen.");
        return;
    }
    const std::filesystem::path path = env_.dirs.mid_dir / path_from_utf8(name);
    MidiChart loaded;
    try {
        loaded = MidiChart::load_from_file(path);
    } catch (const std::exception& e) {
        env_.host.show_error("load MIDI", e.what());
        return;
    }
    {
        // The old song goes while the output thread sends nothing from it.
        auto held = rig_.output_scheduler.hold();
        song_.chart = std::move(loaded);
        song_.drum_tracks.clear();
        song_.muted_tracks.clear();
        song_.muted_notes.clear();
        for (int track : choose_drum_tracks(*song_.chart)) {
            song_.drum_tracks.insert(track);
        }
        rig_.output_scheduler.set_plan(output_plan(), held);
    }
    song_.loaded_song = name;
    follow_song_dynamics();
    song_.source = path;
    song_.audio_delay_ms = 0.0;
    restore_loop();
    _save_config();
    _reset_play();
    host().song_loaded(name);
    fields_.status_var.set("Active file: " + name +
                           " \xE2\x80\x94 Events: " + std::to_string(song_.chart->events.size()) +
                           ", L\xC3\xA4nge: " + one_decimal(song_.chart->length) + "s");
    open_song_audio();
}

} // namespace tarvelo
