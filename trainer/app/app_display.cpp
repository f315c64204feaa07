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

void App::click_canvas(int x, int y) {
    _on_canvas_click(x, y);
}

void App::repaint() {
    _redraw();
}

Scene App::scene(int w, int h) const {
    return Scene{song_.chart ? &*song_.chart : nullptr,
                 display_._current_visual_time,
                 w,
                 h,
                 display_.lane_colors,
                 song_.muted_notes,
                 song_.drum_tracks,
                 display_.icons,
                 display_.dragged_section ? display_.dragged_section : loop_section(),
                 fields_.show_dynamics.get(),
                 &judging_.song_dynamics,
                 &judging_.verdicts};
}

void App::_redraw() {
    Canvas& canvas = host().canvas();
    if (auto regions = repaint_highway(canvas, scene(canvas.width(), canvas.height()),
                                       fields_.view_mode.get())) {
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
    if (song_.muted_notes.erase(note) > 0) {
        fields_.status_var.set(note_label(note) + ": unmute");
    } else {
        song_.muted_notes.insert(note);
        fields_.status_var.set(note_label(note) + ": mute");
    }
    sync_outputs();
    _redraw();
}

void App::_preload_icons() {
    display_.icons = load_lane_icons(dirs().icon_dir, [this](const std::filesystem::path& path) {
        return host().load_image(path);
    });
}

} // namespace tarvelo
