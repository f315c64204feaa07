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

void App::_refresh_mid_list() {
    const std::filesystem::path& folder = env_.dirs.mid_dir;
    std::error_code ec;
    const std::vector<std::string> names = list_songs(folder, ec);
    if (ec) {
        // The folder is missing and cannot be made, or cannot be read: say so where the user
        // looks, and keep whatever list there was.
        status_var.set("Cannot read song folder " + path_to_utf8(folder) + ": " + ec.message());
        return;
    }
    mid_choices.set(names);
    if (names.empty()) {
        status_var.set("Put .mid in " + path_to_utf8(folder) + " and click \xF0\x9F\x94\x84.");
        return;
    }
    const std::string last_mid = config_last_mid(_cfg);
    if (std::find(names.begin(), names.end(), last_mid) != names.end()) {
        mid_var.set(last_mid);
    } else if (mid_var.get().empty()) {
        mid_var.set(names.front());
    }
}

void App::_load_selected_mid() {
    const std::string name = mid_var.get();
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
        auto held = output_scheduler.hold();
        chart = std::move(loaded);
        drum_tracks.clear();
        muted_tracks.clear();
        muted_notes.clear();
        for (int track : choose_drum_tracks(*chart)) {
            drum_tracks.insert(track);
        }
        output_scheduler.set_plan(output_plan(), held);
    }
    loaded_song = name;
    restore_loop();
    _save_config();
    _reset_play();
    host().song_loaded(name);
    status_var.set("Active file: " + name +
                   " \xE2\x80\x94 Events: " + std::to_string(chart->events.size()) +
                   ", L\xC3\xA4nge: " + one_decimal(chart->length) + "s");
}

} // namespace tarvelo
