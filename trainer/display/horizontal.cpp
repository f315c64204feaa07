#include <array>

#include "trainer/app/app.h"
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

void draw_grid(Canvas& canvas, const std::vector<double>& times, double cur, int w, double top,
               double bottom, const std::string& color, double width) {
    auto x_of = [&](double t) { return HIT_X + (t - cur) * PPS_HORIZONTAL; };
    const double right = w - STRIP_LEFT;
    auto [first, last] = views::visible_run(
        times.begin(), times.end(), [&](double t) { return x_of(t) < STRIP_LEFT; },
        [&](double t) { return x_of(t) > right; });
    for (auto it = first; it != last; ++it) {
        const double x = x_of(*it);
        canvas.line(x, top, x, bottom, color, width);
    }
}

} // namespace

void App::_draw_horizontal(int w, int h) {
    Canvas& canvas = host().canvas();
    const double top = TOP;
    const double bottom = h - 40.0;
    const double lanes = static_cast<double>(LANE_ORDER.size());
    const double lane_h = (bottom - top - (lanes - 1.0) * PAD) / lanes;
    const double strip_right = w - STRIP_LEFT;

    std::array<double, LANE_ORDER.size()> lane_cy{};
    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        const int note = LANE_ORDER[i];
        const bool muted = muted_notes.count(note) > 0;
        const double y0 = top + static_cast<double>(i) * (lane_h + PAD);
        const double y1 = y0 + lane_h;
        const double cy = (y0 + y1) / 2.0;
        lane_cy[i] = cy;

        canvas.rect(STRIP_LEFT, y0, strip_right, y1, muted ? "#020617" : "#0f172a",
                    muted ? "#111827" : "#1f2937", 1.0);
        if (auto icon = icons.find(note); icon != icons.end() && icon->second) {
            canvas.image(LABEL_X, cy, icon->second);
        } else {
            canvas.text(LABEL_X, cy, note_label(note),
                        muted ? views::MUTED_LABEL
                              : views::lane_color(lane_colors, note, views::DEFAULT_LABEL),
                        TextAnchor::west);
        }
        lane_hit_regions[static_cast<int>(i)] = LaneRect{
            static_cast<int>(STRIP_LEFT), static_cast<int>(y0), w - 40, static_cast<int>(y1)};
    }

    canvas.line(HIT_X, top - 8.0, HIT_X, bottom + 8.0, views::HIT_LINE, 2.0);

    const double cur = _current_visual_time;
    if (!chart) {
        return;
    }
    draw_grid(canvas, chart->beats, cur, w, top, bottom, "#1f2937", 1.0);
    draw_grid(canvas, chart->bars, cur, w, top, bottom, "#334155", 2.0);

    // Chart order keeps the note times ascending, so the notes on screen are one run.
    auto x_of = [&](double t) { return HIT_X + (t - cur) * PPS_HORIZONTAL; };
    const double min_x = STRIP_LEFT - NOTE_MARGIN;
    const double max_x = strip_right + NOTE_MARGIN;
    auto [first, last] = views::visible_run(
        chart->events.begin(), chart->events.end(),
        [&](const NoteEvent& ev) { return x_of(ev.t) < min_x; },
        [&](const NoteEvent& ev) { return x_of(ev.t) > max_x; });
    for (auto it = first; it != last; ++it) {
        const NoteEvent& ev = *it;
        if (!drum_tracks.empty() && drum_tracks.count(ev.track) == 0) {
            continue;
        }
        const auto lane_note = views::lane_note_of(ev);
        if (!lane_note || muted_notes.count(*lane_note) > 0) {
            continue;
        }
        const double tdiff = ev.t - cur;
        const double x = HIT_X + tdiff * PPS_HORIZONTAL;
        std::string color = views::lane_color(lane_colors, *lane_note, views::DEFAULT_NOTE);
        if (ev.judged) {
            if (const std::string* rc = views::result_color(ev.result)) {
                color = *rc;
            }
        }
        views::draw_note(canvas, x, lane_cy[static_cast<std::size_t>(ev.lane)],
                         views::pulsed_radius(NOTE_RADIUS, ev, tdiff), color);
    }

    views::draw_progress_bar(canvas, *chart, cur, w);
}

} // namespace tarvelo
