#include "trainer/display/horizontal.h"

#include <array>

#include "trainer/chart/drum_tracks.h"
#include "trainer/display/views.h"

namespace tarvelo {

namespace {

constexpr double PAD = 8.0;
constexpr double TOP = 40.0;
constexpr double STRIP_LEFT = 40.0;
constexpr double HIT_X = 120.0;
constexpr double LABEL_X = 20.0;
constexpr double NOTE_RADIUS = 10.0;
// Notes show up to 30 pixels beyond either end of the strip.
constexpr double NOTE_MARGIN = 30.0;

double x_at(double t, double cur) {
    return HIT_X + (t - cur) * PPS_HORIZONTAL;
}

void draw_grid(Canvas& canvas, const std::vector<double>& times, double cur, int w, double top,
               double bottom, const std::string& color, double width) {
    const auto [first, last] = horizontal_grid_run(times, cur, w);
    for (std::size_t i = first; i < last; ++i) {
        const double x = x_at(times[i], cur);
        canvas.line(x, top, x, bottom, color, width);
    }
}

} // namespace

std::pair<std::size_t, std::size_t> horizontal_note_run(const std::vector<NoteEvent>& events,
                                                        double cur, int w) {
    const double min_x = STRIP_LEFT - NOTE_MARGIN;
    const double max_x = w - STRIP_LEFT + NOTE_MARGIN;
    return views::visible_run(
        events, [&](const NoteEvent& ev) { return x_at(ev.t, cur) < min_x; },
        [&](const NoteEvent& ev) { return x_at(ev.t, cur) > max_x; });
}

std::pair<std::size_t, std::size_t> horizontal_grid_run(const std::vector<double>& times,
                                                        double cur, int w) {
    const double right = w - STRIP_LEFT;
    return views::visible_run(
        times, [&](double t) { return x_at(t, cur) < STRIP_LEFT; },
        [&](double t) { return x_at(t, cur) > right; });
}

double horizontal_time_at(double x, double cur) {
    return cur + (x - HIT_X) / PPS_HORIZONTAL;
}

LaneRegions draw_horizontal(Canvas& canvas, const Scene& scene) {
    const int w = scene.w;
    const double top = TOP;
    const double bottom = scene.h - 40.0;
    const double lanes = static_cast<double>(LANE_ORDER.size());
    const double lane_h = (bottom - top - (lanes - 1.0) * PAD) / lanes;
    const double strip_right = w - STRIP_LEFT;

    LaneRegions regions;
    std::array<double, LANE_ORDER.size()> lane_cy{};
    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        const int note = LANE_ORDER[i];
        const bool muted = scene.muted_notes.count(note) > 0;
        const double y0 = top + static_cast<double>(i) * (lane_h + PAD);
        const double y1 = y0 + lane_h;
        const double cy = (y0 + y1) / 2.0;
        lane_cy[i] = cy;

        canvas.rect(STRIP_LEFT, y0, strip_right, y1, muted ? "#020617" : "#0f172a",
                    muted ? "#111827" : "#1f2937", 1.0);
        // A paired lane's tom icon stands beside its own, over the start of the strip.
        views::draw_label(canvas, scene, note, LABEL_X, cy, TextAnchor::west, views::PAIR_ICON_STEP,
                          0.0);
        regions[static_cast<int>(i)] = LaneRect{static_cast<int>(STRIP_LEFT), static_cast<int>(y0),
                                                w - 40, static_cast<int>(y1)};
    }

    canvas.line(HIT_X, top - 8.0, HIT_X, bottom + 8.0, views::HIT_LINE, 2.0);

    if (scene.chart == nullptr) {
        return regions;
    }
    const MidiChart& chart = *scene.chart;
    const double cur = scene.time;
    draw_grid(canvas, chart.beats, cur, w, top, bottom, "#1f2937", 1.0);
    draw_grid(canvas, chart.bars, cur, w, top, bottom, "#334155", 2.0);

    if (scene.section) {
        // A looped section's bounds, across the lanes wherever they are on the strips.
        for (const double t : {scene.section->from, scene.section->to}) {
            const double x = x_at(t, cur);
            if (STRIP_LEFT <= x && x <= strip_right) {
                canvas.line(x, top - 8.0, x, bottom + 8.0, views::SECTION_MARK, 2.0);
            }
        }
    }

    // Chart order keeps the note times ascending, so the notes on screen are one run.
    const DrumTrackFilter drums(scene.drum_tracks, chart.drum_channel_tracks);
    const auto [first, last] = horizontal_note_run(chart.events, cur, w);
    for (std::size_t i = first; i < last; ++i) {
        const NoteEvent& ev = chart.events[i];
        if (!drums.takes_part(ev)) {
            continue;
        }
        const auto lane_note = views::lane_note_of(ev);
        if (!lane_note || scene.muted_notes.count(*lane_note) > 0) {
            continue;
        }
        const double tdiff = ev.t - cur;
        const std::string color =
            views::note_color(ev, views::lane_color(scene.colors, *lane_note, views::DEFAULT_NOTE));
        const double x = x_at(ev.t, cur);
        const double y = lane_cy[static_cast<std::size_t>(ev.lane)];
        const double r =
            views::pulsed_radius(views::dynamics_radius(scene, i, NOTE_RADIUS), ev, tdiff);
        views::draw_note(canvas, x, y, r, color);
        views::draw_dynamics_marks(canvas, scene, i, x, y, r);
    }

    views::draw_progress_bar(canvas, chart, cur, w);
    views::draw_bar_marks(canvas, scene, w);
    return regions;
}

} // namespace tarvelo
