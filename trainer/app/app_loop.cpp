#include <algorithm>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/display/highway_view.h"

namespace tarvelo {

namespace {

constexpr const char* LOOP_KEY = "loop";

} // namespace

std::optional<TimeSpan> App::loop_section() const {
    if (!song().chart || !fields_.loop.get().on) {
        return std::nullopt;
    }
    return section_span(*song().chart, fields_.loop.get());
}

void App::change_loop(const LoopSettings& settings) {
    fields_.loop.set(settings);
    if (env_.practice != nullptr && !song().loaded_song.empty()) {
        env_.practice->set_song_setting(song().loaded_song, LOOP_KEY, settings.to_json());
    }
    _redraw();
}

void App::drag_section(int x0, int y0, int x1, int y1, bool done) {
    _on_section_drag(x0, y0, x1, y1, done);
}

void App::restore_loop() {
    LoopSettings fresh;
    const std::optional<MidiChart>& chart = song().chart;
    if (chart && !counts_in_bars(*chart)) {
        fresh.in_bars = false;
        fresh.from = 0.0;
        fresh.to = std::min(8.0, chart->length);
    }
    LoopSettings kept = fresh;
    if (env_.practice != nullptr) {
        if (const auto text = env_.practice->song_setting(song().loaded_song, LOOP_KEY)) {
            kept = LoopSettings::from_json(*text, fresh);
            kept.in_bars = fresh.in_bars; // the chart decides what the section counts
        }
    }
    fields_.loop.set(kept);
}

void App::_on_section_drag(int x0, int y0, int x1, int y1, bool done) {
    const std::optional<MidiChart>& chart = song().chart;
    if (!chart || notation_shown()) { // sections are dragged on the highways
        return;
    }
    const Canvas& canvas = host().canvas();
    const double cur = display_._current_visual_time;
    const HighwayView& view = highway_view(fields_.view_mode.get());
    const double t0 = view.time_at(x0, y0, cur, canvas.height());
    const double t1 = view.time_at(x1, y1, cur, canvas.height());
    LoopSettings chosen = fields_.loop.get();
    std::tie(chosen.from, chosen.to) = section_covering(*chart, t0, t1);
    if (!done) {
        display_.dragged_section = section_span(*chart, chosen);
        _redraw();
        return;
    }
    display_.dragged_section.reset();
    chosen.on = true;
    change_loop(chosen);
}

void App::end_pass() {
    const double accuracy = figures().total().accuracy();
    const int tempo = static_cast<int>(std::lround(timing().speed * 100.0));
    record_result();
    std::string text = "Pass " + std::to_string(loop_run().pass) + ": " + one_decimal(accuracy) +
                       " % at " + std::to_string(tempo) + " %";
    if (fields_.loop.get().trainer) {
        const auto outcome = playback_.after_pass(accuracy, fields_.loop.get());
        if (outcome.target_reached) {
            text += " \xE2\x80\x94 target tempo reached!";
        }
        if (outcome.tempo != tempo) {
            fields_.tempo_var.set(outcome.tempo);
            _apply_tempo();
        }
    }
    fields_.status_var.set(text);
    playback_.next_pass();
}

} // namespace tarvelo
