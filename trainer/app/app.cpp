#include "trainer/app/app.h"

#include <exception>

#include "common/file_io.h"
#include "trainer/settings/config.h"
#include "trainer/settings/settings_seed.h"

namespace tarvelo {

namespace {

constexpr int TICK_MS = 16;

} // namespace

App::App(AppEnv env) : env_(env) {
    const std::filesystem::path icon = env_.dirs.icon_dir / "app.ico";
    try {
        env_.host.set_window_icon(icon);
    } catch (const std::exception& e) {
        env_.host.console(std::string("Konnte App-Icon nicht setzen: ") + e.what());
    }
    app_icon = path_to_utf8(icon);

    sim = false;
    if (const auto line = adopt_program_settings(env_.dirs, path_to_utf8(cfg_path().filename()))) {
        env_.host.console(*line);
    }
    // A save cut short by a crash leaves its temporary file; nothing else will remove it.
    remove_stray_temp_files(cfg_path());
    _cfg = _load_config();
    lane_colors = LaneColors();
    overlay_lane_colors(_cfg, lane_colors);

    load_stroke_correction();
    const long long tempo = config_int(_cfg, "tempo", 100);
    const long long offset_ms = config_int(_cfg, "offset_ms", 0);
    const long long sync_ms = config_int(_cfg, "sync_ms", 0);
    speed = static_cast<double>(tempo) / 100.0;
    offset = static_cast<double>(offset_ms) / 1000.0;
    audio_latency = static_cast<double>(sync_ms) / 1000.0;
    view_mode.set(config_string(_cfg, "view_mode", "Horizontal"));
    preroll_var.set(config_number(_cfg, "preroll_sec", DEFAULT_PREROLL_S));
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
    const std::string last_mid = config_last_mid(_cfg);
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
    simulator.shut_down();
    output_scheduler.shut_down();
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

void App::_tick() {
    try {
        while (auto item = evq.get_nowait()) {
            if (item->kind == "hit") {
                _on_hit(item->note, item->ts);
            }
        }
        const double cur = transport.position();
        // Song events leave on the output thread at their due times; the tick only makes sure
        // it sends from the state of now.
        sync_outputs();
        follow_practice(cur);
        stats_var.set(scoreboard.counters.stats_line());
        _current_visual_time = cur - audio_latency;
        _redraw();
    } catch (const std::exception& e) {
        env_.host.console(std::string("Frame tick error: ") + e.what());
    }
    schedule_tick();
}

} // namespace tarvelo
