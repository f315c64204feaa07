#include "trainer/app/app.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"
#include "trainer/settings/config.h"

namespace tarvelo {

namespace {

constexpr int TICK_MS = 16;

bool has_song_suffix(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto ends_with = [&](const std::string& suffix) {
        return lower.size() >= suffix.size() &&
               lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends_with(".mid") || ends_with(".midi");
}

} // namespace

App::App(AppEnv env) : env_(env) {
    const std::filesystem::path icon = env_.dirs.icon_dir / "app.ico";
    try {
        env_.host.set_window_icon(icon);
    } catch (const std::exception& e) {
        env_.host.console(std::string("Konnte App-Icon nicht setzen: ") + e.what());
    }
    app_icon = icon.string();

    sim = false;
    _cfg = _load_config();
    lane_colors = LaneColors();
    overlay_lane_colors(_cfg, lane_colors);

    const long long tempo = config_int(_cfg, "tempo", 100);
    const long long offset_ms = config_int(_cfg, "offset_ms", 0);
    const long long sync_ms = config_int(_cfg, "sync_ms", 0);
    speed = static_cast<double>(tempo) / 100.0;
    offset = static_cast<double>(offset_ms) / 1000.0;
    audio_latency = static_cast<double>(sync_ms) / 1000.0;
    view_mode.set(config_string(_cfg, "view_mode", "Horizontal"));
    preroll_var.set(config_number(_cfg, "preroll_sec", 2.0));
    out_var.set(config_string(_cfg, "out_port", ""));
    sound_on.set(config_bool(_cfg, "sound_on", false));
    play_mode.set(config_string(_cfg, "play_mode", "Drums only"));
    led_out_var.set(config_string(_cfg, "led_port", ""));
    led_enabled.set(config_bool(_cfg, "led_enabled", true));
    lane_mute_affects_led.set(config_bool(_cfg, "lane_mute_affects_led", false));
    in_port_name = config_string(_cfg, "in_port", "");
    tempo_var.set(tempo);
    offset_var.set(offset_ms);
    audio_lag_var.set(sync_ms);
    mode_var.set(play_mode.get());

    env_.host.build_ui(*this);
    const std::string last_mid = config_string(_cfg, "last_mid", "");
    if (!last_mid.empty()) {
        mid_var.set(last_mid);
    }

    _refresh_ports();
    _refresh_mid_list();
    _preload_icons();
    _open_input();
    schedule_tick();
    if (led_enabled.get()) {
        _toggle_led();
    }
    if (sound_on.get()) {
        _toggle_sound();
    }
    _last_toggle_ts = 0.0;
}

App::~App() {
    stop_simulator();
    if (in_port) {
        try {
            in_port->close();
        } catch (...) {
        }
        in_port.reset();
    }
}

void App::schedule_tick() {
    env_.scheduler.call_later(TICK_MS, [this] { _tick(); });
}

double App::play_position(double now) const {
    if (!start_ts) {
        return 0.0;
    }
    return (now - *start_ts) * speed + offset;
}

void App::_tick() {
    try {
        while (auto item = evq.get_nowait()) {
            if (item->kind == "hit") {
                _on_hit(item->note, item->ts);
            }
        }
        const double cur = play_position(env_.clock.now());
        const bool audio_usable = sound_on.get() && out_port != nullptr;
        const bool led_usable = led_enabled.get() && led_out_port != nullptr;
        if (chart && start_ts && (audio_usable || led_usable)) {
            route_output(cur);
        }
        stats_var.set("Score: " + std::to_string(score) + "   Combo: " + std::to_string(combo) +
                      "   Max: " + std::to_string(max_combo) + "   Hits: " +
                      std::to_string(hits) + "   Miss: " + std::to_string(misses));
        _current_visual_time = cur - audio_latency;
        _redraw();
    } catch (const std::exception& e) {
        env_.host.console(std::string("Frame tick error: ") + e.what());
    }
    schedule_tick();
}

void App::_refresh_mid_list() {
    const std::filesystem::path& folder = env_.dirs.mid_dir;
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec) {
        std::filesystem::directory_iterator it(folder, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::string name = path_to_utf8(it->path().filename());
            if (has_song_suffix(name)) {
                names.push_back(name);
            }
        }
    }
    if (ec) {
        // The folder is missing and cannot be made, or cannot be read: say so where the user
        // looks, and keep whatever list there was.
        status_var.set("Cannot read song folder " + path_to_utf8(folder) + ": " + ec.message());
        return;
    }
    std::sort(names.begin(), names.end());
    mid_choices.set(names);
    if (!names.empty()) {
        const std::string last_mid = config_string(_cfg, "last_mid", "");
        if (std::find(names.begin(), names.end(), last_mid) != names.end()) {
            mid_var.set(last_mid);
        } else if (mid_var.get().empty()) {
            mid_var.set(names.front());
        }
    } else {
        status_var.set("Put .mid in " + path_to_utf8(folder) + " and click \xF0\x9F\x94\x84.");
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
    chart = std::move(loaded);
    drum_tracks.clear();
    muted_tracks.clear();
    muted_notes.clear();
    for (int track : choose_drum_tracks(*chart)) {
        drum_tracks.insert(track);
    }
    _cfg["last_mid"] = name;
    _save_config();
    _reset_play();
    status_var.set("Active file: " + name + " \xE2\x80\x94 Events: " +
                   std::to_string(chart->events.size()) + ", L\xC3\xA4nge: " +
                   one_decimal(chart->length) + "s");
}

} // namespace tarvelo
