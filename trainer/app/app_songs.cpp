#include <algorithm>
#include <exception>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/app/song_list.h"
#include "trainer/chart/chart_folder.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/song_folder.h"
#include "trainer/app/starter_songs.h"
#include "trainer/settings/chart_difficulty.h"
#include "trainer/settings/config.h"

namespace tarvelo {

void App::choose_song(const std::string& name) {
    fields_.mid_var.set(song_key_of(fields_.song_keys, fields_.mid_choices.get(), name));
}

void App::refresh_songs() {
    _refresh_mid_list();
}

void App::load_song() {
    _load_selected_mid();
}

void App::choose_difficulty(const std::string& name) {
    const auto difficulty = difficulty_from_name(name);
    if (!difficulty) {
        return;
    }
    // The choice is kept for every chart that has it, also where the loaded one does not.
    set_chart_difficulty(prefs(), *difficulty);
    std::error_code ec;
    if (song().chart && std::filesystem::is_directory(song().source, ec)) {
        load_entry(song().loaded_song);
    } else {
        fields_.chart_difficulty.set(std::string(difficulty_name(*difficulty)));
    }
    // The menu shows what is loaded, also after a reload that failed or fell back; told again,
    // it takes back the check mark its click moved.
    fields_.chart_difficulty.set(std::string(fields_.chart_difficulty.get()));
}

std::optional<std::string> App::write_starter_set() {
    if (env_.prefs == nullptr) {
        return std::nullopt;
    }
    return write_starter_songs(env_.dirs.mid_dir, *env_.prefs);
}

void App::_refresh_mid_list() {
    const std::filesystem::path& folder = env_.dirs.mid_dir;
    std::error_code ec;
    const bool indexed = env_.host.songs_from_index();
    std::vector<SongEntry> entries;
    if (indexed) {
        // Only the folder's names are read here; the songs come from the index's own thread.
        midi_names_ = list_songs(folder, ec);
    } else {
        entries = list_song_entries(folder, ec);
    }
    if (ec) {
        // The folder is missing and cannot be made, or cannot be read: say so where the user
        // looks, and keep whatever list there was.
        fields_.status_var.set("Cannot read song folder " + path_to_utf8(folder) + ": " +
                               ec.message());
        return;
    }
    reselect_ = true;
    if (!indexed) {
        show_song_choices(song_choices(folder, entries), true, true);
        return;
    }
    const std::vector<IndexedSong> none;
    show_song_choices(indexed_choices(midi_names_, indexed_songs_ ? *indexed_songs_ : none),
                      indexed_songs_.has_value(), true);
    env_.host.rescan_songs();
}

void App::set_indexed_songs(std::vector<IndexedSong> songs) {
    indexed_songs_ = std::move(songs);
    show_song_choices(indexed_choices(midi_names_, *indexed_songs_), true, false);
}

void App::show_song_choices(const SongChoices& choices, bool complete, bool at_refresh) {
    fields_.song_keys = choices.keys;
    fields_.mid_choices.set(choices.texts);
    const std::vector<std::string>& names = choices.keys;
    const std::string put =
        "Put .mid in " + path_to_utf8(env_.dirs.mid_dir) + " and click \xF0\x9F\x94\x84.";
    if (names.empty()) {
        // Said at the refresh itself, so that later start-up steps may still say their own.
        if (at_refresh) {
            fields_.status_var.set(put);
        }
        return; // the choice waits for songs to come
    }
    if (!at_refresh && fields_.status_var.get() == put) {
        fields_.status_var.set(""); // the index brought songs after the folder looked empty
    }
    if (!reselect_) {
        return; // the index brought news after the refresh was done with: the choice stays
    }
    reselect_ = !complete;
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
    load_entry(name);
}

void App::load_entry(const std::string& name) {
    const Difficulty chosen = chart_difficulty(prefs());
    LoadedSong loaded;
    try {
        loaded = tarvelo::load_song(env_.dirs.mid_dir, name, chosen);
    } catch (const std::exception& e) {
        env_.host.show_error("load MIDI", e.what());
        return;
    }
    playback_.load(std::move(loaded.chart), name,
                   loaded.folder.empty() ? env_.dirs.mid_dir / path_from_utf8(name) : loaded.folder,
                   loaded.delay_ms);
    restore_loop();
    _save_config();
    _reset_play();
    fields_.chart_difficulty.set(std::string(difficulty_name(loaded.difficulty.value_or(chosen))));
    refresh_bar_marks();
    host().song_loaded(name);
    const MidiChart& chart = *song().chart;
    std::string status = "Active file: " + name +
                         " \xE2\x80\x94 Events: " + std::to_string(chart.events.size()) +
                         ", L\xC3\xA4nge: " + one_decimal(chart.length) + "s";
    if (loaded.difficulty && *loaded.difficulty != chosen) {
        status += " \xE2\x80\x94 no " + std::string(difficulty_name(chosen)) +
                  " drum notes: " + std::string(difficulty_name(*loaded.difficulty)) +
                  " loaded instead";
    }
    if (const std::string note =
            drum_choice_note(chart, {song().drum_tracks.begin(), song().drum_tracks.end()});
        !note.empty()) {
        status += " \xE2\x80\x94 " + note;
    }
    // What song.ini held that could not be used is said once, after the song's figures.
    for (std::size_t i = 0; i < loaded.ini.warnings.size(); ++i) {
        status += (i == 0 ? " \xE2\x80\x94 song.ini: " : "; ") + loaded.ini.warnings[i];
    }
    fields_.status_var.set(status);
    open_song_audio();
}

} // namespace tarvelo
