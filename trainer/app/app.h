#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_dirs.h"
#include "trainer/app/bound.h"
#include "trainer/app/clock.h"
#include "trainer/app/hit_queue.h"
#include "trainer/app/host.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/display/canvas.h"
#include "trainer/midi_out/ports.h"

namespace tarvelo {

// Clickable area of a lane in whole canvas pixels; all four edges belong to it.
struct LaneRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const LaneRect&, const LaneRect&) = default;
};

// The world the trainer core runs in: folders, clock, timers, MIDI ports, the window.
struct AppEnv {
    AppDirs dirs;
    Clock& clock;
    Scheduler& scheduler;
    MidiPorts& ports;
    AppHost& host;
};

// The trainer: all state and every handler. The Qt main window builds widgets bound to these
// fields and forwards its events here; tests drive the handlers headless.
class App {
public:
    explicit App(AppEnv env);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- start-up and song loading ---------------------------------------------------------
    void _refresh_mid_list();
    void _load_selected_mid();

    // ---- frame tick --------------------------------------------------------------------------
    void _tick();
    // Play position for a clock reading: 0.0 while stopped.
    double play_position(double now) const;

    // ---- settings file -----------------------------------------------------------------------
    nlohmann::ordered_json _load_config() const;
    void _save_config();

    // ---- display -----------------------------------------------------------------------------
    void _redraw();
    void _on_view_mode_change();
    void _on_canvas_click(int x, int y);
    void _preload_icons();
    void _draw_horizontal(int w, int h);
    void _draw_perspective(int w, int h);

    // ---- transport ---------------------------------------------------------------------------
    // Returns true: the key event is consumed.
    bool _on_space_key();
    void _apply_tempo();
    void _apply_offset();
    void _apply_audio_lag();
    void _start();
    void _stop();
    void _on_play_button();
    void _reset_play();

    // ---- hit input ---------------------------------------------------------------------------
    // text: the characters the key press produces (empty for Shift and the like).
    void _on_key_hit(const std::string& text);
    // Raw bytes of one incoming MIDI message; runs on the port library's thread.
    void _midi_callback(std::span<const std::uint8_t> bytes);
    void _on_sim_toggle();

    // ---- judging -----------------------------------------------------------------------------
    void _on_hit(int note, double ts);

    // ---- output routing ----------------------------------------------------------------------
    void route_output(double cur_audio);
    bool _should_send(const midi::Message& msg, int track_index) const;
    midi::Message _normalize_msg(const midi::Message& msg) const;
    midi::Message _map_outgoing_drum_note(const midi::Message& msg, int track_index) const;

    // ---- MIDI ports --------------------------------------------------------------------------
    void _refresh_ports();
    void _open_input();
    void _open_port_dialog();
    // OK of the MIDI-Ports dialog with the three chosen names.
    void apply_port_choice(const std::string& in_name, const std::string& out_name,
                           const std::string& led_name);
    void _toggle_sound();
    void _toggle_led();

    // ---- settings dialogs --------------------------------------------------------------------
    void _open_track_mixer();
    // OK of the Tracks dialog: the ticked indices.
    void apply_track_choice(const std::set<int>& drums, const std::set<int>& mutes);
    void _open_advanced_dialog();
    void _on_advanced_changed();
    void _open_lane_colors_dialog();
    // A colour chosen for a lane note in the lane colours dialog.
    void apply_lane_color(int note, const std::string& color);

    // ---- the environment ---------------------------------------------------------------------
    const AppDirs& dirs() const { return env_.dirs; }
    std::filesystem::path cfg_path() const { return env_.dirs.config_dir / "Tarvelo.json"; }
    Clock& clock() { return env_.clock; }
    AppHost& host() { return env_.host; }
    MidiPorts& ports() { return env_.ports; }

    // ---- state, in the order the constructor sets it -----------------------------------------
    std::string app_icon;
    HitQueue evq;
    std::atomic<bool> sim{false};
    nlohmann::ordered_json _cfg;
    LaneColors lane_colors;
    std::optional<MidiChart> chart;
    std::optional<double> start_ts;
    double speed = 1.0;
    double offset = 0.0;
    double audio_latency = 0.0;
    BoundString view_mode{"Horizontal"};
    BoundDouble preroll_var{2.0};
    std::set<int> drum_tracks;
    std::set<int> muted_tracks;
    long long score = 0;
    long long combo = 0;
    long long max_combo = 0;
    long long hits = 0;
    long long misses = 0;
    std::map<int, std::shared_ptr<const Image>> icons;
    std::set<int> muted_notes;
    std::map<int, LaneRect> lane_hit_regions;
    BoundString out_var;
    BoundFlag sound_on{false};
    BoundString play_mode{"Drums only"};
    std::unique_ptr<OutputPort> out_port;
    double _last_cur = 0.0;
    BoundString led_out_var;
    std::unique_ptr<OutputPort> led_out_port;
    BoundFlag led_enabled{true};
    BoundFlag lane_mute_affects_led{false};
    std::string in_port_name;
    std::unique_ptr<InputPort> in_port;
    BoundInt tempo_var{100};
    BoundInt offset_var{0};
    BoundInt audio_lag_var{0};
    BoundString mode_var{"Drums only"};
    BoundString status_var{"Ready"};
    BoundString stats_var{"Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0"};
    BoundString mid_var;
    Bound<std::vector<std::string>> mid_choices; // the song drop-down's choices
    BoundFlag sim_var{false};
    BoundString play_btn_text{"Start"};
    double _current_visual_time = 0.0;
    double _last_toggle_ts = 0.0;

private:
    AppEnv env_;

    // ---- frame tick ----
    void schedule_tick();
    void countdown_step();

    // ---- judging: per-lane index over note times (play/judge.cpp) ----
    // (judging helpers add their private members here)
    struct JudgeIndex; // play/judge_index.h
    // Built on the first stroke for the current chart and drum tracks; dropped by the play
    // reset. A shared_ptr, because the App is destroyed where the index type is incomplete.
    std::shared_ptr<JudgeIndex> judge_index_;

    // ---- output routing: cursor into full_events (midi_out/routing.cpp) ----
    // (routing helpers add their private members here)
    // Index of the first entry after _last_cur, checked against it before each use.
    std::size_t route_cursor_ = 0;
    void send_to_audio(const TimedMessage& entry);
    void send_to_led(const TimedMessage& entry);

    // ---- simulator worker (play/hit_input.cpp) ----
    void _sim_loop();
    void stop_simulator();
    std::thread sim_thread_;
    std::mutex sim_mutex_;
    std::condition_variable sim_cv_;
    bool shutting_down_ = false;
};

} // namespace tarvelo
