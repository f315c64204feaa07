#include <exception>
#include <string>
#include <system_error>

#include "trainer/app/app.h"

namespace tarvelo {

void App::_redraw() {
    Canvas& canvas = host().canvas();
    canvas.clear();
    const int w = canvas.width();
    const int h = canvas.height();
    // Too small to lay out: stay blank, and clicks keep using the regions of the last picture.
    if (w < 100 || h < 100) {
        return;
    }
    lane_hit_regions.clear();
    if (view_mode.get() == "Perspective") {
        _draw_perspective(w, h);
    } else {
        _draw_horizontal(w, h);
    }
}

void App::_on_view_mode_change() {
    _save_config();
    _redraw();
}

void App::_on_canvas_click(int x, int y) {
    // Keys ascend with the lane index, so where perspective regions overlap the lower lane wins.
    for (const auto& [lane, r] : lane_hit_regions) {
        if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) {
            continue;
        }
        const int note = LANE_ORDER[static_cast<std::size_t>(lane)];
        if (muted_notes.erase(note) > 0) {
            status_var.set(note_label(note) + ": unmute");
        } else {
            muted_notes.insert(note);
            status_var.set(note_label(note) + ": mute");
        }
        _redraw();
        return;
    }
}

void App::_preload_icons() {
    icons.clear();
    const std::filesystem::path& dir = dirs().icon_dir;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        return;
    }
    for (const int note : LANE_ORDER) {
        const std::filesystem::path path = dir / (std::to_string(note) + ".png");
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        // An icon that cannot be read leaves the lane with its text label.
        try {
            if (auto image = host().load_image(path)) {
                icons[note] = std::move(image);
            }
        } catch (const std::exception&) {
        }
    }
}

} // namespace tarvelo
