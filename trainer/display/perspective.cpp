#include "trainer/display/perspective.h"

#include <algorithm>
#include <cmath>

#include "trainer/chart/drum_tracks.h"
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

double bottom_of(int h) {
    return h - 120.0;
}

double hit_of(int h) {
    return bottom_of(h) - 10.0;
}

double y_at(double t, double cur, double hit_y) {
    return hit_y - (t - cur) * PPS_VERTICAL;
}

} // namespace

std::pair<std::size_t, std::size_t> perspective_note_run(const std::vector<NoteEvent>& events,
                                                         double cur, int h) {
    const double hit_y = hit_of(h);
    const double min_y = TOP_Y - NOTE_MARGIN;
    const double max_y = bottom_of(h) + NOTE_MARGIN;
    return views::visible_run(
        events, [&](const NoteEvent& ev) { return y_at(ev.t, cur, hit_y) > max_y; },
        [&](const NoteEvent& ev) { return y_at(ev.t, cur, hit_y) < min_y; });
}

double perspective_time_at(double y, double cur, int h) {
    return cur + (hit_of(h) - y) / PPS_VERTICAL;
}

LaneRegions draw_perspective(Canvas& canvas, const Scene& scene) {
    const int w = scene.w;
    const int h = scene.h;
    const double bottom_y = bottom_of(h);
    const double hit_y = hit_of(h);
    const Road road{bottom_y, w / 2.0, std::max(80.0, 0.18 * w), 0.92 * w,
                    std::max(1.0, bottom_y - TOP_Y)};

    const std::string dark = "#1f2937"; // road edges, and notes of muted lanes
    canvas.line(road.van_x - road.top_w / 2.0, TOP_Y, road.van_x - road.bottom_w / 2.0, bottom_y,
                dark, 2.0);
    canvas.line(road.van_x + road.top_w / 2.0, TOP_Y, road.van_x + road.bottom_w / 2.0, bottom_y,
                dark, 2.0);
    canvas.line(0.0, hit_y, w, hit_y, views::HIT_LINE, 2.0);

    LaneRegions regions;
    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        const int note = LANE_ORDER[i];
        const double cx = road.lane_center(static_cast<int>(i), bottom_y);
        // A paired lane's tom icon stands below its own.
        views::draw_label(canvas, scene, note, cx, bottom_y + 22.0, TextAnchor::center, 0.0,
                          views::PAIR_ICON_STEP);
        regions[static_cast<int>(i)] =
            LaneRect{static_cast<int>(cx - REGION_HALF_WIDTH), static_cast<int>(bottom_y - 20.0),
                     static_cast<int>(cx + REGION_HALF_WIDTH), h};
    }

    if (scene.chart == nullptr) {
        return regions;
    }
    const MidiChart& chart = *scene.chart;
    const double cur = scene.time;

    if (scene.section) {
        // A looped section's bounds, across the road wherever they are on it.
        for (const double t : {scene.section->from, scene.section->to}) {
            const double y = y_at(t, cur, hit_y);
            if (TOP_Y <= y && y <= bottom_y) {
                const double half =
                    (road.top_w * (1.0 - road.depth(y)) + road.bottom_w * road.depth(y)) / 2.0;
                canvas.line(road.van_x - half, y, road.van_x + half, y, views::SECTION_MARK, 2.0);
            }
        }
    }

    // Chart order keeps the note times ascending, so the notes on screen are one run.
    const DrumTrackFilter drums(scene.drum_tracks, chart.drum_channel_tracks);
    const auto [first, last] = perspective_note_run(chart.events, cur, h);
    for (std::size_t i = first; i < last; ++i) {
        const NoteEvent& ev = chart.events[i];
        if (!drums.takes_part(ev)) {
            continue;
        }
        const auto lane_note = views::lane_note_of(ev);
        if (!lane_note) {
            continue;
        }
        const double tdiff = ev.t - cur;
        const double y = y_at(ev.t, cur, hit_y);
        const double x = road.lane_center(ev.lane, y);
        const double near = std::clamp(road.depth(y), 0.0, 1.0);
        const double base = FAR_RADIUS + (NEAR_RADIUS - FAR_RADIUS) * std::pow(near, 1.8);

        const std::string color = views::note_color(
            ev, scene.muted_notes.count(*lane_note) > 0
                    ? dark
                    : views::lane_color(scene.colors, *lane_note, views::DEFAULT_NOTE));
        const double r = views::pulsed_radius(views::dynamics_radius(scene, i, base), ev, tdiff);
        views::draw_note(canvas, x, y, r, color);
        views::draw_dynamics_marks(canvas, scene, i, x, y, r);
    }

    views::draw_progress_bar(canvas, chart, cur, w);
    views::draw_bar_marks(canvas, scene, w);
    return regions;
}

} // namespace tarvelo
