#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_dirs.h"
#include "trainer/app/host.h"
#include "trainer/base/bound.h"
#include "trainer/base/clock.h"
#include "trainer/base/hit_queue.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/display/scene.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/ports.h"
#include "trainer/midi_io/rig.h"
#include "trainer/midi_io/routing.h"
#include "trainer/play/scoreboard.h"
#include "trainer/play/transport.h"
#include "trainer/practice/loop.h"
#include "trainer/practice/practice_session.h"
#include "trainer/practice/practice_store.h"
#include "trainer/practice/timing_figures.h"

namespace tarvelo {

// The world the trainer core runs in: folders, clock, timers, MIDI ports, the window.
struct AppEnv {
    AppDirs dirs;
    Clock& clock;
    Scheduler& scheduler;
    MidiPorts& ports;
    AppHost& host;
    // Song events leave on a thread of their own; tests over a settable clock pump them.
    OutputScheduler::Mode output_mode = OutputScheduler::Mode::own_thread;
    // Where results, the stroke latency correction and the loop settings are kept; none: the
    // trainer practises without a history.
    PracticeStore* practice = nullptr;
};

// The trainer's state record and the façade its window, its keys, its timers and the MIDI input
// call. Each handler reads and writes the state and hands the work to a unit that does not know
// the App: the scoreboard judges, the transport starts and stops, the router and the output
// slots send, the views draw. The Qt main window binds its widgets to these fields; tests drive
// the handlers headless.
class App {
  private:
    AppEnv env_; // first: the units below are built on its clock

  public:
    static constexpr double DEFAULT_PREROLL_S = 2.0; // pre-roll without a stored one

    explicit App(AppEnv env);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- start-up and song loading (app.cpp, app_songs.cpp) ----------------------------------
    void _refresh_mid_list();
    void _load_selected_mid();

    // ---- frame tick (app.cpp) ----------------------------------------------------------------
    void _tick();
    // Play position for a clock reading: 0.0 while stopped.
    double play_position(double now) const { return transport.position(now); }

    // ---- settings file (app_settings.cpp) ----------------------------------------------------
    // Reads the settings file; a damaged one is remembered, to be kept aside before the first
    // save replaces it.
    nlohmann::ordered_json _load_config();
    void _save_config();

    // ---- display (app_display.cpp) -----------------------------------------------------------
    void _redraw();
    void _on_view_mode_change();
    void _on_canvas_click(int x, int y);
    void _preload_icons();
    void _draw_horizontal(int w, int h);
    void _draw_perspective(int w, int h);

    // ---- transport, hit input and judging (app_play.cpp) -------------------------------------
    // Returns true: the key event is consumed.
    bool _on_space_key();
    void _apply_tempo();
    void _apply_offset();
    void _apply_audio_lag();
    void _start();
    void _stop();
    void _on_play_button();
    void _reset_play();
    // text: the characters the key press produces (empty for Shift and the like).
    void _on_key_hit(const std::string& text);
    // Raw bytes of one incoming MIDI message; runs on the port library's thread.
    void _midi_callback(std::span<const std::uint8_t> bytes);
    void _on_sim_toggle();
    void _on_hit(int note, double ts);

    // ---- practice (app_practice.cpp, app_loop.cpp) ---------------------------------------------
    // The loop panel's settings take effect and are kept for the loaded song.
    void apply_loop(const LoopSettings& settings);
    // A drag with the right button across the highway chooses the looped section (in bars
    // where the song has them) and turns the loop on when it ends.
    void _on_section_drag(int x0, int y0, int x1, int y1, bool done);
    // The correction the current play-through's graded strokes suggest.
    CorrectionSuggestion suggest_correction() const;
    // Makes ms the stroke latency correction from the next stroke on, and keeps it.
    void set_stroke_correction(int ms);
    int stroke_correction_ms() const;

    // ---- output routing and MIDI ports (app_ports.cpp) ---------------------------------------
    // Hands the song, the timing, the filters and the usable ports to the output scheduler;
    // every handler that changes one of them calls it, and so does every frame tick.
    void sync_outputs();
    bool _should_send(const midi::Message& msg, int track_index) const;
    midi::Message _normalize_msg(const midi::Message& msg) const;
    midi::Message _map_outgoing_drum_note(const midi::Message& msg, int track_index) const;
    void _refresh_ports();
    void _open_input();
    void _open_port_dialog();
    // OK of the MIDI-Ports dialog with the three chosen names.
    void apply_port_choice(const std::string& in_name, const std::string& out_name,
                           const std::string& led_name);
    void _toggle_sound();
    void _toggle_led();

    // ---- settings dialogs (app_settings.cpp) -------------------------------------------------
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
    std::string app_icon;                           // full path of app.ico: the icon of the dialogs
    Rig rig{env_.clock, env_.output_mode};          // stroke sources in, output slots out
    HitQueue& evq = rig.evq;                        // strokes waiting to be judged
    std::atomic<bool>& sim = rig.simulator.running; // simulator running; read by its worker
    nlohmann::ordered_json _cfg;                    // the settings as last loaded or changed
    LaneColors lane_colors;                         // lane colours in use
    std::optional<MidiChart> chart;                 // the loaded song
    Transport transport{env_.clock};                // start, stop, debounce, countdown
    std::optional<double>& start_ts = transport.timing.start_ts; // end of the pre-roll
    double& speed = transport.timing.speed;       // play speed factor, 1.0 = the song's tempo
    double& offset = transport.timing.offset;     // seconds added to every play position
    double audio_latency = 0.0;                   // display delay, subtracted for the picture
    BoundString view_mode{"Horizontal"};          // "Horizontal" or "Perspective"
    BoundDouble preroll_var{DEFAULT_PREROLL_S};   // pre-roll in seconds, as typed
    std::set<int> drum_tracks;                    // tracks treated as drums; empty: all count
    std::set<int> muted_tracks;                   // tracks never sent to Audio Out
    Scoreboard scoreboard;                        // judging; the counters of the play-through
    long long& score = scoreboard.counters.score; // points
    long long& combo = scoreboard.counters.combo; // current run of non-Miss grades
    long long& max_combo = scoreboard.counters.max_combo; // longest run
    long long& hits = scoreboard.counters.hits;           // Perfect, Great and Good grades
    long long& misses = scoreboard.counters.misses;       // Miss grades
    LaneIcons icons;                                      // lane icons by lane note
    std::set<int> muted_notes;                            // lanes muted by a click, by lane note
    LaneRegions lane_hit_regions; // clickable lanes of the last full repaint
    OutputSlot& audio_out = rig.output(PortRole::audio_out);  // Audio Out
    BoundString& out_var = audio_out.name;                    // name of the Audio Out port
    BoundFlag& sound_on = audio_out.on;                       // the "Sound" switch
    BoundString play_mode{"Drums only"};                      // what Audio Out plays, as its text
    std::unique_ptr<OutputPort>& out_port = audio_out.port;   // Audio Out while open
    OutputSlot& led_out = rig.output(PortRole::led_out);      // LED Out
    BoundString& led_out_var = led_out.name;                  // name of the LED Out port
    std::unique_ptr<OutputPort>& led_out_port = led_out.port; // LED Out while open
    BoundFlag& led_enabled = led_out.on;                      // the "LED active" switch
    BoundFlag lane_mute_affects_led{false};           // lane mutes keep notes off LED Out too
    std::string& in_port_name = rig.kit.in_port_name; // name of the MIDI In port
    BoundInt tempo_var{100};                          // tempo percentage as shown
    BoundInt offset_var{0};                           // offset in milliseconds as shown
    BoundInt audio_lag_var{0};                        // display delay in milliseconds as shown
    BoundString mode_var{"Drums only"};               // play mode as chosen in the dialog
    BoundString status_var{"Ready"};                  // the status line
    BoundString stats_var{"Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0"}; // statistics line
    BoundString mid_var;                                // chosen song file name
    Bound<std::vector<std::string>> mid_choices;        // the song drop-down's choices
    BoundFlag sim_var{false};                           // the "Simulator" menu entry
    BoundString play_btn_text{"Start"};                 // label of the Start/Stop button
    double _current_visual_time = 0.0;                  // the chart time the views draw at
    double& _last_toggle_ts = transport.last_toggle_ts; // last accepted Start/Stop
    std::string loaded_song;                            // file name of the loaded song
    PracticeSession play_session;                       // the timing figures of the play-through
    double stroke_correction = 0.0; // seconds each stroke's time stamp is taken earlier
    Bound<LoopSettings> loop;       // the loop panel's settings for the loaded song
    // The loop while it runs: the pass under way, the section's chart times, the speed trainer.
    struct LoopRun {
        bool active = false;
        int pass = 0;
        TimeSpan span;
        double preroll = 0.0;
        SpeedTrainer trainer;
        std::vector<double> clicks; // the count-in of the pass under way
    } loop_run;
    std::optional<TimeSpan> dragged_section;                  // shown while a section is dragged
    OutputScheduler& output_scheduler = rig.output_scheduler; // sends song events when due
    // Play position up to which song events have been handled; moved by the output thread.
    double& _last_cur = output_scheduler.router().last_cur;

  private:
    // Records the play-through's result, once (Stop, or past the chart's end).
    void record_result();
    // The section while the loop is on and the song has it.
    std::optional<TimeSpan> loop_section() const;
    // Starts a pass of the section, `preroll` seconds from now, with a count-in.
    void start_pass();
    // A pass is over: its result, its status line, the speed trainer's tempo, the next pass.
    void end_pass();
    // The loop settings kept for the loaded song, or fresh ones fitted to the chart.
    void restore_loop();
    // The practice checks of a frame: notes gone by unstruck, the end of the play-through.
    void follow_practice(double cur);
    bool settings_damaged_ = false; // the settings file could not be read; not yet kept aside
    void schedule_tick();
    void countdown_step();
    // The pre-roll field's seconds, or where it holds no number the pre-roll last stored.
    double preroll_or_saved() const;
    // The stroke latency correction kept in the practice history, if any.
    void load_stroke_correction();
    // Turns an output on or off after its switch flipped.
    void switch_output(OutputSlot& slot);
    // The port names the settings keep, by role.
    PortChoice kept_port_names() const;
    RouteFilters route_filters() const;
    OutputPlan output_plan() const;
    Scene scene(int w, int h) const;
};

} // namespace tarvelo
