#include "trainer/app/app.h"
#include "trainer/display/highway.h"
#include "trainer/display/horizontal.h"
#include "trainer/display/perspective.h"

namespace tarvelo {

Scene App::scene(int w, int h) const {
    return Scene{chart ? &*chart : nullptr,
                 _current_visual_time,
                 w,
                 h,
                 lane_colors,
                 muted_notes,
                 drum_tracks,
                 icons,
                 dragged_section ? dragged_section : loop_section()};
}

void App::_redraw() {
    Canvas& canvas = host().canvas();
    if (auto regions =
            repaint_highway(canvas, scene(canvas.width(), canvas.height()), view_mode.get())) {
        lane_hit_regions = std::move(*regions);
    }
}

void App::_draw_horizontal(int w, int h) {
    lane_hit_regions = draw_horizontal(host().canvas(), scene(w, h));
}

void App::_draw_perspective(int w, int h) {
    lane_hit_regions = draw_perspective(host().canvas(), scene(w, h));
}

void App::_on_view_mode_change() {
    _save_config();
    _redraw();
}

void App::_on_canvas_click(int x, int y) {
    const auto lane = lane_at(lane_hit_regions, x, y);
    if (!lane) {
        return;
    }
    const int note = LANE_ORDER[static_cast<std::size_t>(*lane)];
    if (muted_notes.erase(note) > 0) {
        status_var.set(note_label(note) + ": unmute");
    } else {
        muted_notes.insert(note);
        status_var.set(note_label(note) + ": mute");
    }
    sync_outputs();
    _redraw();
}

void App::_preload_icons() {
    icons = load_lane_icons(dirs().icon_dir, [this](const std::filesystem::path& path) {
        return host().load_image(path);
    });
}

} // namespace tarvelo
