#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "trainer/base/bound.h"
#include "trainer/base/clock.h"
#include "trainer/base/own_audio.h"
#include "trainer/base/play_timing.h"
#include "trainer/chart/chart.h"
#include "trainer/coach/coach_settings.h"
#include "trainer/coach/gap_click.h"
#include "trainer/kit/kit_map.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/play_mode.h"
#include "trainer/midi_io/rig.h"
#include "trainer/play/transport.h"
#include "trainer/playback/song_state.h"
#include "trainer/practice/judging.h"
#include "trainer/practice/loop.h"
#include "trainer/practice/play_result.h"

namespace tarvelo {

// What one frame tick of the play-through did, for the window to show and the history to keep.
struct PlaybackStep {
    double position = 0.0;  // the heard play position after the strokes were judged
    bool pass_over = false; // a looped pass can no longer be struck: its result, then next_pass()
    bool song_over = false; // past the chart's end without a loop: the result is due
    std::uint64_t strokes_lost = 0; // strokes that found the hit queue full since the last tick
};

// The play-through: the loaded song and the choices about it, the transport, the loop run and
// its count-in, the judging, the timing that what is heard follows (the recording's while it
// plays) and the output plan the rig's scheduler sends from. Every change that the output
// thread must not see half-done is made here, with the scheduler held; nothing else outside the
// rig holds it. It knows no window: the texts it shows go to the status line it is given.
class Playback {
  public:
    // audio: the trainer's own audio, whose recording sets the heard timing; nullptr: none.
    Playback(const Clock& clock, Rig& rig, OwnAudio* audio, BoundString& status_line);

    // ---- the song and the choices about it ---------------------------------------------------
    // A newly loaded song: the old one goes while nothing is sent from it, the drum tracks are
    // chosen afresh and every mute is lifted.
    void load(MidiChart chart, const std::string& name, const std::filesystem::path& source,
              double audio_delay_ms);
    // The recording of the loaded song; gives what the status line says about it.
    std::string open_song_audio();
    void choose_tracks(const std::set<int>& drums, const std::set<int>& mutes);
    // Mutes the lane of `note`, or unmutes it; true: it is muted now.
    bool toggle_lane_mute(int note);
    // What Audio Out plays, and whether lane mutes keep notes off LED Out too.
    void set_routing(PlayMode mode, bool lane_mute_affects_led);
    // The metronome and the gap click from the next event on; a random choice of silent bars
    // is drawn afresh at every start.
    void set_coach(const CoachSettings& coach);

    // ---- the transport -----------------------------------------------------------------------
    void set_speed(double speed);
    void set_offset(double offset);
    // The Start/Stop debounce (Transport::accept_toggle).
    bool accept_toggle() { return transport_.accept_toggle(); }
    void forget_toggle() { transport_.last_toggle_ts = 0.0; }
    // Starts the play-through `preroll` seconds from now: over the whole song, or, with a
    // section, as the first pass of a loop whose speed trainer begins at `tempo` %.
    void start(double preroll, const std::optional<TimeSpan>& section, int tempo);
    // The demo: the song's drum part played as it is meant from the top, `preroll` seconds from
    // now, every note of every lane at its velocity, whatever the play mode leaves out of Audio
    // Out; strokes are not judged and nothing is recorded. It ends with stop().
    void start_demo(double preroll);
    // The loop's next pass, after the notes of the last one were silenced.
    void next_pass();
    // The speed trainer's answer to the pass just over.
    SpeedTrainer::Outcome after_pass(double accuracy, const LoopSettings& loop) {
        return loop_run_.trainer.after_pass(accuracy, loop);
    }
    // Stops the play-through and the loop; nothing sounds after the All Notes Off.
    void stop();
    // Back to the top before any play-through: stopped, loop off, the chart judged afresh.
    void reset();

    // Clicks at these clock readings while no play-through runs (the calibration's); none:
    // silence.
    void set_free_clicks(std::vector<double> clicks);

    // ---- one frame ---------------------------------------------------------------------------
    // Judges every stroke in the hit queue at its own time stamp (read through the kit's pads),
    // hands the output thread the state of now, and sweeps the notes gone by unstruck.
    PlaybackStep tick(double now, const KitMap& kit);
    // Hands the output plan to the scheduler where it changed; every change of the song's
    // choices, the timing or the outputs ends with it.
    void sync_outputs();
    // Runs `change` (ports closed or opened) while nothing is being sent, then hands over the
    // plan with the outputs as it left them.
    void change_outputs(const std::function<void()>& change);

    // ---- judging and results -----------------------------------------------------------------
    void set_stroke_correction(double seconds) { judging_.stroke_correction = seconds; }
    int stroke_correction_ms() const;
    // The play-through's result, once; nothing without a song or a judged stroke.
    std::optional<PlayResult> take_result();
    // With the gap click on: the timing so far in the heard bars and the silent ones, and the
    // drift through each silent stretch.
    std::optional<GapResult> gap_result() const;
    // The same of a play-through's figures bar by bar.
    std::optional<GapResult> gap_result(const BarRecord& bars) const;

    // ---- what the window shows ---------------------------------------------------------------
    const SongState& song() const { return song_; }
    const Transport& transport() const { return transport_; }
    const Judging& judging() const { return judging_; }
    const LoopRun& loop_run() const { return loop_run_; }
    const CoachSettings& coach() const { return coach_; }
    // The silent bars of the play-through under way (or of the next one).
    const GapPlan& gap_plan() const { return gap_plan_; }
    bool demo() const { return demo_; }
    // The timing of what goes by the timing alone (song events, judging): the recording's while
    // it plays.
    PlayTiming heard_timing() const;

  private:
    // Starts a pass of the loop's section, with its count-in.
    void start_pass();
    // The recording follows the transport's timing: called at every change of the timing,
    // before the output plan is made from heard_timing().
    void follow_audio();
    double heard_position(double now);
    void follow_song_dynamics();
    OutputPlan output_plan() const;
    RouteFilters route_filters() const;
    // Makes the clicks and the song's silences of the loaded chart afresh; with the scheduler
    // held, since its thread reads the events.
    void make_click_track(bool draw_gaps);

    Rig& rig_;
    OwnAudio* audio_;
    SongState song_;
    Transport transport_; // start_ts, speed, offset; the debounce and the countdown
    Judging judging_;     // grades strokes: score and counters, timing figures
    LoopRun loop_run_;    // the loop while it runs
    std::vector<double> free_clicks_;
    PlayMode play_mode_ = PlayMode::drums_only;
    bool lane_mute_affects_led_ = false;
    CoachSettings coach_;
    GapPlan gap_plan_;
    std::mt19937 gap_rng_{std::random_device{}()};
    // The song's events with the metronome's clicks among them, while the click sounds.
    SongMessages events_with_clicks_;
    std::vector<TimeSpan> hushed_;
    bool demo_ = false;
};

} // namespace tarvelo
