#include "trainer/app/app.h"
#include "trainer/display/highway.h"

namespace tarvelo {

void App::choose_view(const std::string& mode) {
    fields_.view_mode.set(mode);
    _on_view_mode_change();
}

void App::switch_show_dynamics(bool on) {
    fields_.show_dynamics.set(on);
    prefs().set(SHOW_DYNAMICS_KEY, on);
    _redraw();
}

void App::switch_notation_view(bool on) {
    fields_.notation_view.set(on && notation_view() != nullptr);
    prefs().set(NOTATION_VIEW_KEY, fields_.notation_view.get());
    _redraw();
}

bool App::notation_shown() const {
    return fields_.notation_view.get() && notation_view() != nullptr;
}

void App::click_canvas(int x, int y) {
    _on_canvas_click(x, y);
}

void App::repaint() {
    _redraw();
}

Scene App::scene(int w, int h) const {
    const SongState& loaded = song();
    return Scene{loaded.chart ? &*loaded.chart : nullptr,
                 display_._current_visual_time,
                 w,
                 h,
                 display_.lane_colors,
                 loaded.muted_notes,
                 loaded.drum_tracks,
                 display_.icons,
                 display_.dragged_section ? display_.dragged_section : loop_section(),
                 fields_.show_dynamics.get(),
                 &judging().song_dynamics,
                 &judging().verdicts,
                 loaded.chart && notation_shown() ? notation_sheets_.get(*loaded.chart, w, h)
                                                  : nullptr,
                 fields_.bars_on_progress.get() ? &display_.bar_badness : nullptr};
}

void App::_redraw() {
    Canvas& canvas = host().canvas();
    const HighwayView& view =
        notation_shown() ? *notation_view() : highway_view(fields_.view_mode.get());
    if (auto regions = repaint_view(canvas, scene(canvas.width(), canvas.height()), view)) {
        display_.lane_hit_regions = std::move(*regions);
    }
}

void App::_on_view_mode_change() {
    _save_config();
    _redraw();
}

void App::_on_canvas_click(int x, int y) {
    const auto lane = lane_at(display_.lane_hit_regions, x, y);
    if (!lane) {
        return;
    }
    const int note = LANE_ORDER[static_cast<std::size_t>(*lane)];
    const bool muted = playback_.toggle_lane_mute(note);
    fields_.status_var.set(note_label(note) + (muted ? ": mute" : ": unmute"));
    _redraw();
}

void App::_preload_icons() {
    display_.icons = load_lane_icons(dirs().icon_dir, [this](const std::filesystem::path& path) {
        return host().load_image(path);
    });
}

} // namespace tarvelo
