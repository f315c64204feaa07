/*
 * Runs the practice aids around normal play: metronome and gap click, the demo, weak-spot drills,
 * bar marks and the calibration. Demo, drill and calibration exclude one another, so each first
 * stops a running play-through, and the first two also drop the calibration. The stroke queue is
 * shared with judging; during a calibration its strokes are drained here instead. Weak spots and
 * bar marks both derive from the same recent results of the loaded song.
 */
#include "trainer/app/app.h"

namespace tarvelo {

void App::load_coach() {
    CoachSettings coach;
    coach.metronome = metronome_from_json(prefs().find(METRONOME_KEY));
    coach.gap = gap_from_json(prefs().find(GAP_CLICK_KEY));
    change_coach(coach);
}

void App::change_metronome(const MetronomeSettings& settings) {
    // The shown pair is copied and one half replaced, so changing the metronome leaves the gap
    // click untouched.
    CoachSettings coach = fields_.coach.get();
    coach.metronome = settings;
    prefs().set(METRONOME_KEY, to_json(settings));
    change_coach(coach);
}

void App::change_gap_click(const GapSettings& settings) {
    CoachSettings coach = fields_.coach.get();
    coach.gap = settings;
    prefs().set(GAP_CLICK_KEY, to_json(settings));
    change_coach(coach);
}

void App::change_coach(const CoachSettings& coach) {
    fields_.coach.set(coach);
    playback_.set_coach(coach);
}

void App::play_demo() {
    if (!song().chart) {
        fields_.status_var.set("No Midi loaded.");
        return;
    }
    if (timing().start_ts) {
        _stop();
    }
    stop_calibration();
    const double p = preroll_or_saved();
    // Tempo, offset and audio lag are applied before the demo starts, so values typed but not yet
    // applied count for it too.
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    playback_.start_demo(p);
    fields_.status_var.set("Demo");
    fields_.play_btn_text.set("Stop");
}

std::vector<PlayResult> App::recent_song_results() const {
    if (env_.practice == nullptr || song().loaded_song.empty()) {
        // The empty list carries through: no weak spots are ranked and no bars are marked.
        return {};
    }
    return env_.practice->recent_results(song().loaded_song, CLEAN_TEMPO_RESULTS);
}

std::vector<RankedSpot> App::find_weak_spots() {
    return rank_weak_spots(recent_song_results());
}

void App::practise(const RankedSpot& spot) {
    if (!song().chart || !counts_in_bars(*song().chart)) {
        return;
    }
    if (timing().start_ts) {
        _stop();
    }
    stop_calibration();
    // This goes through the ordinary loop change, so the drill's section also replaces the loop
    // kept for the song. It has to come before the start.
    change_loop(drill_loop(fields_.loop.get(), spot));
    _start();
}

void App::switch_bars_on_progress_line(bool on) {
    fields_.bars_on_progress.set(on);
    prefs().set(BARS_ON_PROGRESS_KEY, on);
    refresh_bar_marks();
    _redraw();
}

void App::refresh_bar_marks() {
    // Cleared first, so switching the bars off leaves no old marks behind.
    display_.bar_badness.clear();
    if (fields_.bars_on_progress.get()) {
        display_.bar_badness = bar_badness(ranked_runs(recent_song_results()));
    }
}

void App::start_calibration() {
    if (timing().start_ts) {
        _stop();
    }
    // Strokes struck before the clicks began are none of the calibration's.
    while (rig_.evq.get_nowait()) {
    }
    calibration_.emplace(clock().now() + 1.0);
    playback_.set_free_clicks(calibration_->clicks());
}

void App::stop_calibration() {
    calibration_.reset();
    playback_.set_free_clicks({});
}

void App::calibration_offered() {
    offer_calibration_ = false;
    prefs().set(CALIBRATION_OFFERED_KEY, true);
}

void App::tick_calibration() {
    // A finished calibration stays in place so its outcome can still be read; from then on this
    // returns early and leaves the queue alone.
    if (!calibration_ || calibration_->outcome()) {
        return;
    }
    // Waiting strokes are handed over before the clock reading, so those struck before this tick
    // are counted ahead of a possible outcome.
    while (auto item = rig_.evq.get_nowait()) {
        if (item->kind == "hit") {
            calibration_->stroke(item->ts);
        }
    }
    calibration_->at(clock().now());
    if (const auto& outcome = calibration_->outcome()) {
        playback_.set_free_clicks({});
        // An outcome may carry no correction; the stored one is then kept and only the text is
        // shown.
        if (outcome->correction_ms) {
            set_stroke_correction(*outcome->correction_ms);
        }
        fields_.status_var.set(outcome->text);
    }
}

} // namespace tarvelo
