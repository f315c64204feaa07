#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_dirs.h"
#include "trainer/app/app_state.h"
#include "trainer/app/song_list.h"
#include "trainer/app/host.h"
#include "trainer/base/clock.h"
#include "trainer/base/hit_queue.h"
#include "trainer/base/own_audio.h"
#include "trainer/chart/chart.h"
#include "trainer/display/notation_sheets.h"
#include "trainer/coach/calibration.h"
#include "trainer/display/scene.h"
#include "trainer/kit/kit_book.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/port_roles.h"
#include "trainer/midi_io/ports.h"
#include "trainer/midi_io/rig.h"
#include "trainer/play/transport.h"
#include "trainer/playback/playback.h"
#include "trainer/practice/drill.h"
#include "trainer/practice/judging.h"
#include "trainer/practice/loop.h"
#include "trainer/practice/play_summary.h"
#include "trainer/practice/practice_store.h"
#include "trainer/practice/timing_figures.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {

// The world the trainer core runs in: folders, clock, timers, MIDI ports, the window.
struct AppEnv {
    AppDirs dirs;
    Clock& clock;
    Scheduler& scheduler;
    MidiPorts& ports;
    AppHost& host;
    // None: song events leave on a thread of their own. A pump: they leave when it is turned
    // (tests over a settable clock).
    OutputPump* pump = nullptr;
    // Where results, the stroke latency correction and the loop settings are kept; none: the
    // trainer practises without a history.
    PracticeStore* practice = nullptr;
    // The trainer's own audio: the built-in synthesizer's failures, the kit heard on it, the
    // song's recording; none: songs play over MIDI only.
    OwnAudio* audio = nullptr;
    // The preferences beside the settings, one store for the whole run; none: nothing is
    // written into an empty song folder at start-up, and the App keeps its own choices in a
    // store of its own on the same file.
    JsonStore* prefs = nullptr;
    // Runs first thing on the output scheduler's own thread (its real-time priority).
    std::function<void()> output_thread_start = {};
};

// The number fields the user types into; an arrow step applies what the field then holds.
enum class Field { tempo, offset, sync, preroll };

// The trainer's state and the one door to it. The window, its dialogs and its practice windows
// change the state only through the actions below, named for what the user does, and read it
// through the const views; the UI-bound values among them tell their widgets of every change.
// The timers and the MIDI input reach the handlers behind the door on their own.
//
// The App keeps the window's fields, the settings and the preferences, the message boxes and
// the host, the ports (the rig), the kits and the practice store. The play-through itself (the
// song and its choices, transport, loop, judging, heard timing and output plan) is the
// Playback's: the handlers gather what the user typed or chose and hand it over, and each frame
// tick shows and records what the Playback's step reports. The views draw.
class App {
  public:
    explicit App(AppEnv env);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- what the user does: songs ------------------------------------------------------------
    void choose_song(const std::string& name); // a name picked in the song list
    void refresh_songs();                      // the refresh button
    void load_song();                          // "Load"
    // What the song index holds now (where the host has one): the song list shows it.
    void set_indexed_songs(std::vector<IndexedSong> songs);
    // The "Difficulty" menu: charts are read at it from now on, and a loaded chart again.
    void choose_difficulty(const std::string& name);

    // ---- the transport and the number fields ----------------------------------------------------
    void press_play();  // the Start/Stop button, debounced
    bool press_space(); // the space key; true: the key is consumed
    void start();       // Start now
    void stop();        // Stop now
    // Text typed into a field: held as typed, applied only by what applies the field.
    void type_into(Field field, const std::string& text);
    // An arrow step that left `text` in the field: the tempo applies at once, the Further
    // Settings' fields take effect and are saved.
    void step(Field field, const std::string& text);
    void choose_play_mode(const std::string& mode); // the "Mode:" box

    // ---- strokes ------------------------------------------------------------------------------
    // The queue every stroke source puts into: the kit, the keyboard and the simulator.
    HitQueue& evq() { return rig_.evq; }
    // Where the main window's key presses go.
    KeyboardSource& keyboard() { return rig_.keyboard; }
    void switch_simulator(bool on); // "Simulator"

    // ---- the highway ---------------------------------------------------------------------------
    void choose_view(const std::string& mode); // "Horizontal" or "Perspective"
    void switch_show_dynamics(bool on);        // "Show dynamics"
    // "Notation": the drum part as sheet music in place of the highway the view switch chose;
    // kept among the preferences. Off where the build has no notation.
    void switch_notation_view(bool on);
    bool notation_shown() const;
    void click_canvas(int x, int y);           // a left click: mutes or unmutes a lane
    // A drag with the right button across the highway chooses the looped section (in bars
    // where the song has them) and turns the loop on when it ends.
    void drag_section(int x0, int y0, int x1, int y1, bool done);
    void repaint(); // the canvas changed its size

    // ---- outputs and ports --------------------------------------------------------------------
    void switch_sound(bool on);                 // "Sound"
    void switch_led(bool on);                   // "LED active"
    void switch_lane_mute_affects_led(bool on); // "Lane-mute affects LED"
    void open_port_dialog();                    // "MIDI-Ports…"
    void choose_ports(const PortChoice& names); // OK of the MIDI-Ports dialog
    void switch_hear_the_kit(bool on);          // "Hear the kit"

    // ---- settings dialogs ---------------------------------------------------------------------
    void open_track_mixer(); // "Tracks…"
    // OK of the Tracks dialog: the ticked indices.
    void choose_tracks(const std::set<int>& drums, const std::set<int>& mutes);
    void open_advanced_dialog();    // "Further settings"
    void open_lane_colors_dialog(); // "Lane-colors…"
    void choose_lane_color(int note, const std::string& color);

    // ---- the kit --------------------------------------------------------------------------------
    // The kits as the Kit window leaves them: kept in the kit file at once, and the active
    // kit's map reads the strokes from the next message on.
    void change_kits(KitBook book);
    // While the Kit window is open strokes are shown and learned, not judged.
    void show_kit_window(bool open);
    // Where the Kit window learns a pad or the pedal and reads the live line.
    KitProcessor& kit_reader() { return rig_.kit.processor; }

    // ---- practice -----------------------------------------------------------------------------
    // The loop panel's settings take effect and are kept for the loaded song.
    void change_loop(const LoopSettings& settings);
    // The correction the current play-through's graded strokes suggest.
    CorrectionSuggestion suggest_correction() const;
    // Makes ms the stroke latency correction from the next stroke on, and keeps it.
    void set_stroke_correction(int ms);

    // ---- the practice coach -------------------------------------------------------------------
    // The Practice menu's metronome and gap click: in effect at once, kept in the preferences.
    void change_metronome(const MetronomeSettings& settings);
    void change_gap_click(const GapSettings& settings);
    // "Demo": the loaded song's drum part played from the top as it is meant; Stop ends it.
    void play_demo();
    // ---- the coach ----------------------------------------------------------------------------
    // "Weak spots": the loaded song's weak bar spans over its last play-throughs, worst first.
    std::vector<RankedSpot> find_weak_spots();
    // "Practise": the spot's bars looped with the speed trainer from its clean tempo, started.
    void practise(const RankedSpot& spot);
    // The summary of the last play-through that passed the chart's end, until the next start.
    const std::optional<PlaySummary>& summary() const { return summary_; }
    // "Calibrate…": clicks at a steady tempo from a second on; the strokes go to the calibration
    // (nothing is judged) until its outcome, whose median becomes the stroke correction.
    void start_calibration();
    void stop_calibration();
    const std::optional<CalibrationRun>& calibration() const { return calibration_; }
    // "Bars on the progress line": the song's bars coloured by how they went; kept.
    void switch_bars_on_progress_line(bool on);
    // A first start (no settings file yet) that has not offered the calibration before.
    bool offers_calibration() const { return offer_calibration_; }
    // The calibration was offered: not again at a later first start.
    void calibration_offered();

    // ---- what the windows show --------------------------------------------------------------
    const WindowFields& fields() const { return fields_; }
    const SongState& song() const { return playback_.song(); }
    const DisplayState& display() const { return display_; }
    // The play-through: song, transport, loop, judging, heard timing.
    const Playback& playback() const { return playback_; }
    // Start, speed and offset of the play-through, and the Start/Stop debounce.
    const Transport& transport() const { return playback_.transport(); }
    const PlayTiming& timing() const { return transport().timing; }
    // Play position for a clock reading: 0.0 while stopped.
    double play_position(double now) const { return transport().position(now); }
    // The counters of the play-through: score, combo, max_combo, hits, misses.
    const ScoreCounters& counters() const { return judging().scoreboard.counters; }
    const TimingFigures& figures() const { return judging().session.figures(); }
    const DynamicsFigures& dynamics_figures() const { return judging().session.dynamics(); }
    // The judging of the play-through: grades, the song's dynamics and each note's verdict.
    const Judging& judging() const { return playback_.judging(); }
    // The drummer's kits, and the map of the one in use.
    const KitBook& kit_book() const { return kit_book_; }
    const KitMap& kit_map() const { return kit_book_.active().map; }
    int stroke_correction_ms() const;
    const LoopRun& loop_run() const { return playback_.loop_run(); }
    // The stroke sources and the output slots: port names, ports, switches.
    const Rig& rig() const { return rig_; }
    // The names each port can be chosen from now: what the MIDI system lists, or without one
    // the trainer's own synthesizer for Audio Out.
    PortLists offered_port_names() const;
    // The settings as last loaded or changed.
    const nlohmann::ordered_json& config() const { return _cfg; }

  private:
    // ---- handlers -----------------------------------------------------------------------------
    void _refresh_mid_list();
    // Makes the choices the song list's; the settings' "last_mid" is chosen again only where
    // a refresh asked for it. complete: no more songs are on their way; at_refresh: called by
    // the refresh itself (an empty list then tells where to put songs), not by the index later.
    void show_song_choices(const SongChoices& choices, bool complete, bool at_refresh);
    void _load_selected_mid();
    // Loads the song list's entry `key`; a failure shows the "load MIDI" box and changes nothing.
    void load_entry(const std::string& key);
    void _tick();
    // Reads the settings file; a damaged one is remembered, to be kept aside before the first
    // save replaces it.
    nlohmann::ordered_json _load_config();
    void _save_config();
    void _redraw();
    void _on_view_mode_change();
    void _on_canvas_click(int x, int y);
    void _preload_icons();
    bool _on_space_key();
    void _apply_tempo();
    void _apply_offset();
    void _apply_audio_lag();
    void _start();
    void _stop();
    void _on_play_button();
    void _reset_play();
    void _on_sim_toggle();
    void _on_section_drag(int x0, int y0, int x1, int y1, bool done);
    void _refresh_ports();
    void _open_input();
    void _open_port_dialog();
    void _toggle_sound();
    void _toggle_led();
    void _open_track_mixer();
    void _open_advanced_dialog();
    void _on_advanced_changed();
    void _open_lane_colors_dialog();

    // ---- helpers ------------------------------------------------------------------------------
    const AppDirs& dirs() const { return env_.dirs; }
    std::filesystem::path cfg_path() const { return env_.dirs.config_dir / "Tarvelo.json"; }
    Clock& clock() { return env_.clock; }
    AppHost& host() { return env_.host; }
    // The preferences: the run's store, else one of the App's own, opened at first use.
    JsonStore& prefs();
    MidiPorts& ports() { return env_.ports; }
    void schedule_tick();
    void countdown_step();
    // The play mode and the lane-mute switch for LED Out, as the fields hold them, to the
    // Playback's routing.
    void follow_routing();
    // Turns an output on or off after its switch flipped.
    void toggle_output(OutputSlot& slot);
    // Closes an output's port while nothing is being sent.
    void close_output(OutputSlot& slot);
    // An output that cannot sound: its box with the reason, and its switch off.
    void output_failed(OutputSlot& slot, const std::string& reason);
    // The port names the settings keep, by role.
    PortChoice kept_port_names() const;
    // The pre-roll field's seconds, or where it holds no number the pre-roll last stored.
    double preroll_or_saved() const;
    Scene scene(int w, int h) const;
    // Records the play-through's result, once (Stop, or past the chart's end); gives it.
    std::optional<PlayResult> record_result();
    // The loaded song's last results, newest first, as far back as the coach looks; none
    // without a history or a song.
    std::vector<PlayResult> recent_song_results() const;
    // The bars' colours on the progress line read again from the song's results.
    void refresh_bar_marks();
    // The frame tick's part for the calibration: its strokes and its outcome.
    void tick_calibration();
    // The section while the loop is on and the song has it.
    std::optional<TimeSpan> loop_section() const;
    // A pass is over: its result, its status line, the speed trainer's tempo, the next pass.
    void end_pass();
    // The loop settings kept for the loaded song, or fresh ones fitted to the chart.
    void restore_loop();
    // The stroke latency correction kept in the practice history, if any.
    void load_stroke_correction();
    // Start-up: the metronome and the gap click as the preferences keep them.
    void load_coach();
    // The metronome and the gap click shown and in effect.
    void change_coach(const CoachSettings& coach);
    // The kits from the kit file beside the settings; the active one reads the strokes.
    void load_kits();
    // Start-up: the starter songs into an empty song folder (the status line they give, if any).
    std::optional<std::string> write_starter_set();
    // ---- the own audio ------------------------------------------------------------------------
    // Start-up: the kit heard where it was.
    void start_own_audio();
    // The frame tick's look at the own audio: a failure of the synthesizer, the recording's
    // problems.
    void check_own_audio();
    // The newly loaded song's recording.
    void open_song_audio();

    // ---- state --------------------------------------------------------------------------------
    AppEnv env_;                         // first: the units below are built on its clock
    WindowFields fields_;                // the values the widgets show
    // The song list from the index: the song folder's MIDI names at the last refresh, what
    // the index last brought (none yet), and whether a refresh waits for it to choose again.
    std::vector<std::string> midi_names_;
    std::optional<std::vector<IndexedSong>> indexed_songs_;
    bool reselect_ = false;
    Rig rig_;                            // stroke sources in, output slots out
    nlohmann::ordered_json _cfg;         // the settings as last loaded or changed
    std::optional<JsonStore> own_prefs_; // the preferences where the run brings no store
    bool settings_damaged_ = false;      // the settings file could not be read; not yet kept aside
    DisplayState display_;               // what the highway shows
    // The notation view's sheet, laid out again when the song or the canvas size changes.
    mutable NotationSheets notation_sheets_;
    // The play-through; after the rig, whose scheduler and queue it works, and gone first.
    Playback playback_;

    // The kit file and the drummer's kits in it, one of them in use.
    std::optional<JsonStore> kit_store_;
    KitBook kit_book_;

    // The coach.
    std::optional<PlaySummary> summary_;
    std::optional<CalibrationRun> calibration_;
    bool offer_calibration_ = false;
};

} // namespace tarvelo
