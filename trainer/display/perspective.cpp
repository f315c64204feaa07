#include <algorithm>
#include <cmath>

#include "trainer/app/app.h"
#include "trainer/display/views.h"

namespace tarvelo {

namespace {

constexpr double TOP_Y = 40.0;
constexpr double NEAR_RADIUS = 26.0;
constexpr double FAR_RADIUS = 8.0;
// Notes show up to 30 pixels beyond either end of the road.
constexpr double NOTE_MARGIN = 30.0;
constexpr double REGION_HALF_WIDTH = 40.0;

// The road of one repaint: it narrows linearly towards top_y and runs on straight beyond
// either end.
struct Road {
    double bottom_y;
    double van_x;
    double top_w;
    double bottom_w;
    double span;

    double depth(double y) const { return (y - TOP_Y) / span; }

    double lane_center(int lane, double y) const {
        const double d = depth(y);
        const double road_w = top_w * (1.0 - d) + bottom_w * d;
        const double lane_w = road_w / static_cast<double>(LANE_ORDER.size());
        const double left = van_x - road_w / 2.0;
        return left + (lane + 0.5) * lane_w;
    }
};

} // namespace

void App::_draw_perspective(int w, int h) {
    Canvas& canvas = host().canvas();
    const double bottom_y = h - 120.0;
    const double hit_y = bottom_y - 10.0;
    const Road road{bottom_y, w / 2.0, std::max(80.0, 0.18 * w), 0.92 * w,
                    std::max(1.0, bottom_y - TOP_Y)};

    const std::string dark = "#1f2937"; // road edges, and notes of muted lanes
    canvas.line(road.van_x - road.top_w / 2.0, TOP_Y, road.van_x - road.bottom_w / 2.0, bottom_y,
                dark, 2.0);
    canvas.line(road.van_x + road.top_w / 2.0, TOP_Y, road.van_x + road.bottom_w / 2.0, bottom_y,
                dark, 2.0);
    canvas.line(0.0, hit_y, w, hit_y, views::HIT_LINE, 2.0);

    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        const int note = LANE_ORDER[i];
        const double cx = road.lane_center(static_cast<int>(i), bottom_y);
        if (auto icon = icons.find(note); icon != icons.end() && icon->second) {
            canvas.image(cx, bottom_y + 22.0, icon->second);
        } else {
            canvas.text(cx, bottom_y + 22.0, note_label(note),
                        muted_notes.count(note) > 0
                            ? views::MUTED_LABEL
                            : views::lane_color(lane_colors, note, views::DEFAULT_LABEL),
                        TextAnchor::center);
        }
        lane_hit_regions[static_cast<int>(i)] =
            LaneRect{static_cast<int>(cx - REGION_HALF_WIDTH), static_cast<int>(bottom_y - 20.0),
                     static_cast<int>(cx + REGION_HALF_WIDTH), h};
    }

    const double cur = _current_visual_time;
    if (!chart) {
        return;
    }

    // Chart order keeps the note times ascending, so the notes on screen are one run.
    auto y_of = [&](double t) { return hit_y - (t - cur) * PPS_VERTICAL; };
    const double min_y = TOP_Y - NOTE_MARGIN;
    const double max_y = bottom_y + NOTE_MARGIN;
    auto [first, last] = views::visible_run(
        chart->events.begin(), chart->events.end(),
        [&](const NoteEvent& ev) { return y_of(ev.t) > max_y; },
        [&](const NoteEvent& ev) { return y_of(ev.t) < min_y; });
    for (auto it = first; it != last; ++it) {
        const NoteEvent& ev = *it;
        if (!drum_tracks.empty() && drum_tracks.count(ev.track) == 0) {
            continue;
        }
        const auto lane_note = views::lane_note_of(ev);
        if (!lane_note) {
            continue;
        }
        const double tdiff = ev.t - cur;
        const double y = hit_y - tdiff * PPS_VERTICAL;
        const double x = road.lane_center(ev.lane, y);
        const double near = std::clamp(road.depth(y), 0.0, 1.0);
        const double base = FAR_RADIUS + (NEAR_RADIUS - FAR_RADIUS) * std::pow(near, 1.8);

        std::string color = muted_notes.count(*lane_note) > 0
                                ? dark
                                : views::lane_color(lane_colors, *lane_note, views::DEFAULT_NOTE);
        if (ev.judged) {
            if (const std::string* rc = views::result_color(ev.result)) {
                color = *rc;
            }
        }
        views::draw_note(canvas, x, y, views::pulsed_radius(base, ev, tdiff), color);
    }

    views::draw_progress_bar(canvas, *chart, cur, w);
}

} // namespace tarvelo
