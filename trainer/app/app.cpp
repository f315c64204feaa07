#include "trainer/app/app.h"

#include <exception>
#include <string>

#include "common/file_io.h"
#include "trainer/display/highway_view.h"
#include "trainer/settings/chart_difficulty.h"
#include "trainer/settings/config.h"
#include "trainer/settings/settings_seed.h"

namespace tarvelo {

namespace {

constexpr int TICK_MS = 16;

} // namespace

App::App(AppEnv env)
    : env_(env), rig_(env_.clock, env_.pump, env_.output_thread_start),
      playback_(env_.clock, rig_, env_.audio, fields_.status_var) {
    const std::filesystem::path icon = env_.dirs.icon_dir / "app.ico";
    try {
        env_.host.set_window_icon(icon);
    } catch (const std::exception& e) {
        env_.host.console(std::string("Konnte App-Icon nicht setzen: ") + e.what());
    }
    fields_.app_icon = path_to_utf8(icon);

    rig_.simulator.running = false;
    if (const auto line = adopt_program_settings(env_.dirs, path_to_utf8(cfg_path().filename()))) {
        env_.host.console(*line);
    }
    // A save cut short by a crash leaves its temporary file; nothing else will remove it.
    remove_stray_temp_files(cfg_path());
    std::error_code no_file;
    const bool first_start = !std::filesystem::exists(cfg_path(), no_file);
    _cfg = _load_config();
    display_.lane_colors = LaneColors();
    overlay_lane_colors(_cfg, display_.lane_colors);

    load_stroke_correction();
    load_kits();
    const long long tempo = config_int(_cfg, "tempo", 100);
    const long long offset_ms = config_int(_cfg, "offset_ms", 0);
    const long long sync_ms = config_int(_cfg, "sync_ms", 0);
    playback_.set_speed(static_cast<double>(tempo) / 100.0);
    playback_.set_offset(static_cast<double>(offset_ms) / 1000.0);
    display_.audio_latency = static_cast<double>(sync_ms) / 1000.0;
    fields_.view_mode.set(config_string(_cfg, "view_mode", "Horizontal"));
    fields_.preroll_var.set(config_number(_cfg, "preroll_sec", DEFAULT_PREROLL_S));
    fields_.play_mode.set(config_string(_cfg, "play_mode", "Drums only"));
    fields_.lane_mute_affects_led.set(config_bool(_cfg, "lane_mute_affects_led", false));
    follow_routing();
    rig_.set_port_names(kept_port_names());
    for (OutputSlot& slot : rig_.outputs) {
        slot.on.set(config_bool(_cfg, slot.role->switch_key, slot.role->on_by_default));
    }
    fields_.tempo_var.set(tempo);
    fields_.offset_var.set(offset_ms);
    fields_.audio_lag_var.set(sync_ms);
    fields_.mode_var.set(fields_.play_mode.get());
    fields_.chart_difficulty.set(std::string(difficulty_name(chart_difficulty(prefs()))));
    fields_.show_dynamics.set(prefs().get_bool(SHOW_DYNAMICS_KEY, false));
    load_coach();
    fields_.notation_view.set(notation_view() != nullptr &&
                              prefs().get_bool(NOTATION_VIEW_KEY, false));
    fields_.bars_on_progress.set(prefs().get_bool(BARS_ON_PROGRESS_KEY, false));
    offer_calibration_ = first_start && !prefs().get_bool(CALIBRATION_OFFERED_KEY, false);

    env_.host.build_ui(*this);
    const std::string last_mid = config_last_mid(_cfg);
    if (!last_mid.empty()) {
        fields_.mid_var.set(last_mid);
    }

    _refresh_ports();
    start_own_audio();
    const std::optional<std::string> starter = write_starter_set();
    _refresh_mid_list();
    if (starter) {
        fields_.status_var.set(*starter);
    }
    _preload_icons();
    _open_input();
    schedule_tick();
    // The switches that are on open their ports, LED Out first, then Audio Out: the slots
    // backwards.
    for (auto slot = rig_.outputs.rbegin(); slot != rig_.outputs.rend(); ++slot) {
        if (slot->on.get()) {
            toggle_output(*slot);
        }
    }
    playback_.forget_toggle();
}

App::~App() {
    // The output thread reads the Playback's song, which goes before the rig does.
    rig_.shut_down();
}

JsonStore& App::prefs() {
    if (env_.prefs != nullptr) {
        return *env_.prefs;
    }
    if (!own_prefs_) {
        own_prefs_.emplace(preferences_path(env_.dirs.config_dir),
                           [this](const std::string& line) { env_.host.console(line); });
    }
    return *own_prefs_;
}

void App::schedule_tick() {
    env_.scheduler.call_later(TICK_MS, [this] { _tick(); });
}

void App::_tick() {
    try {
        check_own_audio();
        tick_calibration();
        const PlaybackStep step = playback_.tick(clock().now(), kit_map());
        if (step.strokes_lost > 0) {
            env_.host.console(std::to_string(step.strokes_lost) +
                              " strokes lost: the hit queue was full");
        }
        if (step.pass_over) {
            end_pass();
        } else if (step.song_over) {
            if (const auto result = record_result()) {
                summary_ = play_summary(*result);
                env_.host.show_summary();
            }
        }
        fields_.stats_var.set(counters().stats_line());
        display_._current_visual_time = step.position - display_.audio_latency;
        _redraw();
    } catch (const std::exception& e) {
        env_.host.console(std::string("Frame tick error: ") + e.what());
    }
    schedule_tick();
}

} // namespace tarvelo
