/*
 * Runs a play-through by tying the loaded song, the transport, the judging and the loop to the
 * rig's output scheduler. Starts, stops and changes of the events follow one pattern: hold the
 * scheduler, change the state, let the audio follow any new timing, then hand over a fresh
 * output_plan(). The plan comes last because it is built from all that state. tick() judges the
 * queued strokes, refreshes the outputs and reports when a pass or the song is over; fetching the
 * result and going on is left to the caller.
 */
#include "trainer/playback/playback.h"

#include <cmath>
#include <utility>

#include "trainer/chart/drum_tracks.h"
#include "trainer/playback/click_track.h"

namespace tarvelo {

namespace {

// Rounds to the nearest millisecond: -0.0126 s gives -13, where a plain cast would give -12.
int whole_ms(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

} // namespace

// The clock, the rig and the audio are held by reference or pointer, so they must outlive this
// object.
Playback::Playback(const Clock& clock, Rig& rig, OwnAudio* audio, BoundString& status_line)
    : rig_(rig), audio_(audio), transport_(clock), judging_(status_line) {}

// ---- the song --------------------------------------------------------------------------------

void Playback::load(MidiChart chart, const std::string& name, const std::filesystem::path& source,
                    double audio_delay_ms) {
    {
        // The old song goes while the output thread sends nothing from it.
        auto held = rig_.output_scheduler.hold();
        song_.chart = std::move(chart);
        song_.drum_tracks.clear();
        song_.muted_tracks.clear();
        song_.muted_notes.clear();
        for (int track : choose_drum_tracks(*song_.chart)) {
            song_.drum_tracks.insert(track);
        }
        // The silent bars are drawn anew because the old plan was made for the old song's number
        // of bars.
        make_click_track(true);
        rig_.output_scheduler.set_plan(output_plan(), held);
    }
    song_.loaded_song = name;
    song_.source = source;
    song_.audio_delay_ms = audio_delay_ms;
    // Has to come after the drum tracks are chosen, since the intended dynamics are worked out
    // from them.
    follow_song_dynamics();
}

std::string Playback::open_song_audio() {
    if (audio_ == nullptr) {
        return {};
    }
    return audio_->open_song_audio(song_.source, song_.loaded_song, song_.audio_delay_ms);
}

void Playback::choose_tracks(const std::set<int>& drums, const std::set<int>& mutes) {
    song_.drum_tracks = drums;
    song_.muted_tracks = mutes;
    follow_song_dynamics();
    sync_outputs();
}

bool Playback::toggle_lane_mute(int note) {
    // erase() gives 0 when the note was not muted, and then it must be muted now; otherwise the
    // erase itself has already lifted the mute.
    const bool muted = song_.muted_notes.erase(note) == 0;
    if (muted) {
        song_.muted_notes.insert(note);
    }
    sync_outputs();
    return muted;
}

void Playback::set_routing(PlayMode mode, bool lane_mute_affects_led) {
    // Only stores the choice; the scheduler learns of it with the next output plan, at the latest
    // in tick().
    play_mode_ = mode;
    lane_mute_affects_led_ = lane_mute_affects_led;
}

void Playback::set_coach(const CoachSettings& coach) {
    auto held = rig_.output_scheduler.hold();
    // Compared before coach_ is overwritten. A change to the metronome alone, such as its volume,
    // keeps the silent bars already drawn, so a play-through under way keeps its pattern.
    const bool gaps_changed = !(coach.gap == coach_.gap);
    coach_ = coach;
    make_click_track(gaps_changed);
    rig_.output_scheduler.set_plan(output_plan(), held);
}

// Rebuilds the merged events and the hushed spans from nothing; without draw_gaps the silent bars
// at hand are used again. While coach_.clicks() is false both stay empty, and output_plan() sends
// the chart's own events instead.
void Playback::make_click_track(bool draw_gaps) {
    events_with_clicks_ = {};
    hushed_.clear();
    if (!song_.chart) {
        gap_plan_ = {};
        return;
    }
    if (draw_gaps) {
        gap_plan_ = tarvelo::gap_plan(*song_.chart, coach_.gap, gap_rng_);
    }
    if (!coach_.clicks()) {
        return;
    }
    events_with_clicks_ = with_clicks(song_.chart->full_events,
                                      click_events(*song_.chart, coach_.metronome, gap_plan_));
    hushed_ = hushed_spans(*song_.chart, coach_, gap_plan_);
}

void Playback::follow_song_dynamics() {
    judging_.song_dynamics =
        song_.chart
            ? intended_dynamics(*song_.chart, DrumTrackFilter(song_.drum_tracks, *song_.chart))
            : SongDynamics{};
}

// ---- the transport ---------------------------------------------------------------------------

void Playback::set_speed(double speed) {
    // The audio and the output plan pick up the new speed at the next sync_outputs(), which tick()
    // also calls.
    transport_.timing.speed = speed;
}

void Playback::set_offset(double offset) {
    transport_.timing.offset = offset;
}

// Needs a loaded song, as the chart is used without a check. With a section, only the loop run is
// set up here and start_pass() does the rest.
void Playback::start(double preroll, const std::optional<TimeSpan>& section, int tempo) {
    // Each play-through is judged on its own, as each pass of a loop is: a drummer who plays
    // the song again is graded again. The counters run on, as they do over passes.
    judging_.reopen(*song_.chart);
    demo_ = false;
    if (section) {
        loop_run_ = LoopRun{};
        loop_run_.active = true;
        loop_run_.span = *section;
        loop_run_.preroll = preroll;
        loop_run_.trainer.tempo = tempo;
        start_pass();
        return;
    }
    {
        auto held = rig_.output_scheduler.hold();
        loop_run_ = LoopRun{};
        // A fixed pattern draws nothing from the generator, so only random silent bars are made
        // again.
        if (coach_.gap.on && coach_.gap.random) {
            make_click_track(true);
        }
        transport_.start(preroll);
        follow_audio();
        rig_.output_scheduler.router().restart();
        rig_.output_scheduler.set_plan(output_plan(), held);
    }
    judging_.session.begin(*song_.chart);
}

void Playback::start_demo(double preroll) {
    auto held = rig_.output_scheduler.hold();
    // Set before the plan is built, because route_filters() reads it to lift the lane mutes and
    // the silences.
    demo_ = true;
    loop_run_ = LoopRun{};
    judging_.session.abandon();
    transport_.start(preroll);
    follow_audio();
    rig_.output_scheduler.router().restart();
    rig_.output_scheduler.set_plan(output_plan(), held);
}

// Shared by the first pass and all later ones. The judging is reopened for the section's span
// before the timing restarts, and the session begins once the new plan is in place.
void Playback::start_pass() {
    MidiChart& chart = *song_.chart;
    ++loop_run_.pass;
    judging_.reopen(chart, loop_run_.span);
    {
        auto held = rig_.output_scheduler.hold();
        transport_.start(loop_run_.preroll, loop_run_.span.from);
        follow_audio();
        const PlayTiming& timing = transport_.timing;
        // The count-in is laid out from start_ts, which transport_.start() has just set; worked
        // out any earlier, it would belong to the previous pass.
        loop_run_.clicks = count_in_clicks(chart, loop_run_.span.from, timing.speed,
                                           *timing.start_ts, loop_run_.preroll);
        // The router goes to the section's start, the same chart time the transport was given as
        // its origin.
        rig_.output_scheduler.router().restart_at(loop_run_.span.from);
        rig_.output_scheduler.set_plan(output_plan(), held);
    }
    judging_.session.begin(chart, loop_run_.span);
}

void Playback::next_pass() {
    {
        // Nothing of the last pass may hang into the count-in of the next.
        auto held = rig_.output_scheduler.hold();
        rig_.all_notes_off();
    }
    // start_pass() takes a hold of its own, so the one above is released first.
    start_pass();
}

void Playback::stop() {
    // Cleared before the plan is made, so that it carries neither the section's end nor the
    // count-in. The rest of the loop run stays readable until the next start or reset().
    loop_run_.active = false;
    demo_ = false;
    // The output thread halts first; then nothing follows the All Notes Off.
    auto held = rig_.output_scheduler.hold();
    transport_.stop();
    follow_audio();
    rig_.output_scheduler.set_plan(output_plan(), held);
    rig_.all_notes_off();
}

void Playback::reset() {
    {
        auto held = rig_.output_scheduler.hold();
        // Read before stop() clears start_ts; afterwards it would be false and the notes would not
        // be silenced below.
        const bool was_playing = transport_.timing.start_ts.has_value();
        transport_.stop();
        follow_audio();
        loop_run_ = LoopRun{};
        demo_ = false;
        rig_.output_scheduler.router().restart();
        rig_.output_scheduler.set_plan(output_plan(), held);
        // A song load in the middle of a play-through would otherwise leave the synthesizer's
        // notes hanging.
        if (was_playing) {
            rig_.all_notes_off();
        }
    }
    judging_.reset(song_.chart ? &*song_.chart : nullptr);
    judging_.session.abandon();
}

// ---- one frame -------------------------------------------------------------------------------

PlaybackStep Playback::tick(double now, const KitMap& kit) {
    // Every stroke since the last tick, in arrival order, each at its own time stamp.
    MidiChart* chart = song_.chart ? &*song_.chart : nullptr;
    const JudgeScope scope{song_.drum_tracks, song_.muted_notes,
                           loop_run_.active ? std::optional(loop_run_.span) : std::nullopt};
    // Read once, so that all strokes of this tick are judged against the same timing.
    const PlayTiming heard = heard_timing();
    // The queue is emptied during a demo too; otherwise its strokes would still be waiting when a
    // judged play-through begins.
    while (auto item = rig_.evq.get_nowait()) {
        // The demo plays the part itself: strokes meanwhile are nobody's to judge.
        if (item->kind == "hit" && !demo_) {
            judging_._on_hit(chart, heard, scope, item->note, item->ts, item->velocity, &kit);
        }
    }
    PlaybackStep step;
    step.strokes_lost = rig_.evq.take_dropped();
    step.position = heard_position(now);
    // Song events leave on the output thread at their due times; the tick only makes sure it
    // sends from the state of now.
    sync_outputs();
    // Outside a judged play-through only the position and the lost strokes are reported, and both
    // end flags stay false.
    if (!chart || !transport_.timing.start_ts || demo_) {
        return step;
    }
    const double cur = step.position;
    judging_.session.sweep(*chart, JudgeScope{song_.drum_tracks, song_.muted_notes}, cur);
    if (loop_run_.active) {
        // A pass is over once its last notes can no longer be struck.
        step.pass_over = cur > loop_run_.span.to + PracticeSession::UNPLAYED_AFTER;
    } else {
        step.song_over = judging_.session.past_the_end(*chart, cur);
    }
    return step;
}

// Takes no hold itself: it hands over a new plan but leaves the events that the output thread
// reads in place.
void Playback::sync_outputs() {
    follow_audio();
    rig_.output_scheduler.update(output_plan());
}

void Playback::change_outputs(const std::function<void()>& change) {
    auto held = rig_.output_scheduler.hold();
    change();
    // The plan asks the rig for its destinations again, so it has to be made after the change.
    rig_.output_scheduler.set_plan(output_plan(), held);
}

RouteFilters Playback::route_filters() const {
    RouteFilters filters{play_mode_,
                         song_.drum_tracks,
                         song_.muted_tracks,
                         song_.muted_notes,
                         lane_mute_affects_led_,
                         song_.chart ? song_.chart->drum_channel_tracks : std::set<int>{},
                         hushed_};
    // Only the copy in filters is edited, so the drummer's own mutes apply again as soon as the
    // demo ends.
    if (demo_) {
        // The demo is the drum part as meant: every lane heard, with or without the rest.
        filters.muted_notes.clear();
        filters.hushed.clear();
        if (filters.mode == PlayMode::all_except_drums) {
            filters.mode = PlayMode::all_instruments;
        }
    }
    return filters;
}

// The plan is built around a pointer to the song's events, not a copy. Whoever replaces or clears
// those events must hold the scheduler until a new plan is set.
OutputPlan Playback::output_plan() const {
    const SongMessages* events = nullptr;
    if (song_.chart) {
        events = coach_.clicks() ? &events_with_clicks_ : &song_.chart->full_events;
    }
    OutputPlan plan{events,
                    heard_timing(),
                    route_filters(),
                    rig_.destinations(),
                    std::nullopt,
                    {}};
    // The plan stops at the section's end, while tick() lets the pass run UNPLAYED_AFTER longer
    // for late strokes.
    if (loop_run_.active) {
        plan.until = loop_run_.span.to;
        plan.clicks = loop_run_.clicks;
    } else if (!free_clicks_.empty() && !transport_.timing.start_ts) {
        // Free clicks need an empty start_ts, so they never mix with a running play-through.
        plan.clicks = free_clicks_;
        plan.clicks_alone = true;
    }
    return plan;
}

void Playback::set_free_clicks(std::vector<double> clicks) {
    free_clicks_ = std::move(clicks);
    sync_outputs();
}

// ---- the heard timing ------------------------------------------------------------------------

void Playback::follow_audio() {
    if (audio_ != nullptr) {
        audio_->follow(transport_.timing);
    }
}

PlayTiming Playback::heard_timing() const {
    return audio_ != nullptr ? audio_->timing(transport_.timing) : transport_.timing;
}

double Playback::heard_position(double now) {
    return audio_ != nullptr ? audio_->position(transport_.timing, now) : transport_.position(now);
}

// ---- results ---------------------------------------------------------------------------------

int Playback::stroke_correction_ms() const {
    return whole_ms(judging_.stroke_correction);
}

std::optional<PlayResult> Playback::take_result() {
    if (!song_.chart) {
        return std::nullopt;
    }
    const PlayTiming& timing = transport_.timing;
    // Speed goes in as a whole percentage: 0.75 becomes 75.
    std::optional<PlayResult> result = judging_.session.take_result(ResultContext{
        song_.loaded_song, song_.chart->length, static_cast<int>(std::lround(timing.speed * 100.0)),
        whole_ms(timing.offset), stroke_correction_ms()});
    if (result) {
        // Worked out from the bars carried in the result, unlike the live figures, which read the
        // session's.
        result->gap = gap_result(result->bars);
    }
    return result;
}

std::optional<GapResult> Playback::gap_result() const {
    return gap_result(judging_.session.bars());
}

std::optional<GapResult> Playback::gap_result(const BarRecord& bars) const {
    if (!coach_.gap.on || !song_.chart) {
        return std::nullopt;
    }
    // Bars are sorted into heard and silent by the current gap_plan_, so the figures must come
    // from a play-through that used this plan.
    return GapResult{gap_timing(bars, gap_plan_), silent_drift(bars, gap_plan_)};
}

} // namespace tarvelo
