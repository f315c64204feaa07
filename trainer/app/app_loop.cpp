#include <algorithm>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/display/horizontal.h"
#include "trainer/display/perspective.h"

namespace tarvelo {

namespace {

constexpr const char* LOOP_KEY = "loop";

} // namespace

std::optional<TimeSpan> App::loop_section() const {
    if (!chart || !loop.get().on) {
        return std::nullopt;
    }
    return section_span(*chart, loop.get());
}

void App::apply_loop(const LoopSettings& settings) {
    loop.set(settings);
    if (env_.practice != nullptr && !loaded_song.empty()) {
        env_.practice->set_song_setting(loaded_song, LOOP_KEY, settings.to_json());
    }
    _redraw();
}

void App::restore_loop() {
    LoopSettings fresh;
    if (chart && !counts_in_bars(*chart)) {
        fresh.in_bars = false;
        fresh.from = 0.0;
        fresh.to = std::min(8.0, chart->length);
    }
    LoopSettings kept = fresh;
    if (env_.practice != nullptr) {
        if (const auto text = env_.practice->song_setting(loaded_song, LOOP_KEY)) {
            kept = LoopSettings::from_json(*text, fresh);
            kept.in_bars = fresh.in_bars; // the chart decides what the section counts
        }
    }
    loop.set(kept);
}

void App::_on_section_drag(int x0, int y0, int x1, int y1, bool done) {
    if (!chart) {
        return;
    }
    const Canvas& canvas = host().canvas();
    const double cur = _current_visual_time;
    const bool perspective = view_mode.get() == "Perspective";
    const double t0 =
        perspective ? perspective_time_at(y0, cur, canvas.height()) : horizontal_time_at(x0, cur);
    const double t1 =
        perspective ? perspective_time_at(y1, cur, canvas.height()) : horizontal_time_at(x1, cur);
    LoopSettings chosen = loop.get();
    std::tie(chosen.from, chosen.to) = section_covering(*chart, t0, t1);
    if (!done) {
        dragged_section = section_span(*chart, chosen);
        _redraw();
        return;
    }
    dragged_section.reset();
    chosen.on = true;
    apply_loop(chosen);
}

void App::start_pass() {
    ++loop_run.pass;
    scoreboard.reopen(*chart, loop_run.span);
    {
        auto held = output_scheduler.hold();
        transport.start(loop_run.preroll, loop_run.span.from);
        loop_run.clicks =
            count_in_clicks(*chart, loop_run.span.from, speed, *start_ts, loop_run.preroll);
        output_scheduler.router().restart_at(loop_run.span.from);
        output_scheduler.set_plan(output_plan(), held);
    }
    play_session.begin(*chart, loop_run.span);
}

void App::end_pass() {
    const double accuracy = play_session.figures().total().accuracy();
    const int tempo = static_cast<int>(std::lround(speed * 100.0));
    record_result();
    std::string text = "Pass " + std::to_string(loop_run.pass) + ": " + one_decimal(accuracy) +
                       " % at " + std::to_string(tempo) + " %";
    if (loop.get().trainer) {
        const auto outcome = loop_run.trainer.after_pass(accuracy, loop.get());
        if (outcome.target_reached) {
            text += " \xE2\x80\x94 target tempo reached!";
        }
        if (outcome.tempo != tempo) {
            tempo_var.set(outcome.tempo);
            _apply_tempo();
        }
    }
    status_var.set(text);
    {
        // Nothing of the last pass may hang into the count-in of the next.
        auto held = output_scheduler.hold();
        rig.all_notes_off();
    }
    start_pass();
}

} // namespace tarvelo
