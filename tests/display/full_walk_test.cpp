// The views search the sorted note, beat and bar times for the run that can be on screen. Here a
// plain walk over every item, written straight from the drawing rules, must give the very same
// items over many random charts, canvas sizes and visual times, edges of the screen included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "tests/display/display_helpers.h"

namespace tarvelo::testing {
namespace {

std::string lane_color_or(const App& app, int note, const std::string& fallback) {
    return app.lane_colors.get(note).value_or(fallback);
}

std::string judged_color(const NoteEvent& ev, std::string color) {
    if (!ev.judged) {
        return color;
    }
    if (ev.result == "Perfect") {
        return "#22c55e";
    }
    if (ev.result == "Great") {
        return "#84cc16";
    }
    if (ev.result == "Good") {
        return "#f59e0b";
    }
    if (ev.result == "Miss") {
        return "#ef4444";
    }
    return color;
}

double pulse(const NoteEvent& ev, double base, double tdiff) {
    const double anim = (ev.judged && std::abs(tdiff) < 0.25) ? 1 - std::abs(tdiff) / 0.25 : 0.0;
    if (ev.judged && anim > 0) {
        return ev.result == "Miss" ? base * (1 - 0.5 * anim) : base * (1 + 0.6 * anim);
    }
    return base;
}

void disc(Canvas& c, double x, double y, double r, const std::string& color) {
    c.oval(x - r, y - r, x + r, y + r, color, "", 0.0);
    c.oval(x - r, y - r, x + r, y + r, "", "#0b1220", 1.0);
}

void progress(Canvas& c, const App& app, double cur, int w) {
    if (app.chart->length > 0) {
        const double frac = std::clamp(cur / app.chart->length, 0.0, 1.0);
        c.rect(20, 16, 20 + frac * (w - 40), 18, "#3b82f6", "", 0.0);
    }
}

bool filtered_out(const App& app, const NoteEvent& ev) {
    return !app.drum_tracks.empty() && app.drum_tracks.count(ev.track) == 0;
}

void reference_horizontal(const App& app, Canvas& c, int w, int h) {
    const double top = 40, bottom = h - 40, pad = 8;
    const double lane_h = (bottom - top - 11 * pad) / 12;
    std::vector<double> cys;
    for (int i = 0; i < 12; ++i) {
        const int note = LANE_ORDER[i];
        const bool muted = app.muted_notes.count(note) > 0;
        const double y0 = top + i * (lane_h + pad);
        const double y1 = y0 + lane_h;
        const double cy = (y0 + y1) / 2;
        cys.push_back(cy);
        c.rect(40, y0, w - 40, y1, muted ? "#020617" : "#0f172a", muted ? "#111827" : "#1f2937",
               1.0);
        c.text(20, cy, note_label(note), muted ? "#64748b" : lane_color_or(app, note, "#cbd5e1"),
               TextAnchor::west);
    }
    c.line(120, top - 8, 120, bottom + 8, "#3b82f6", 2);
    const double cur = app._current_visual_time;
    if (!app.chart) {
        return;
    }
    for (const auto& [times, color, width] : {std::tuple(&app.chart->beats, "#1f2937", 1.0),
                                              std::tuple(&app.chart->bars, "#334155", 2.0)}) {
        for (double t : *times) {
            const double x = 120 + (t - cur) * 420;
            if (40 <= x && x <= w - 40) {
                c.line(x, top, x, bottom, color, width);
            }
        }
    }
    for (const NoteEvent& ev : app.chart->events) {
        const int lane_note = LANE_ORDER[ev.lane];
        if (filtered_out(app, ev) || app.muted_notes.count(lane_note) > 0) {
            continue;
        }
        const double tdiff = ev.t - cur;
        const double x = 120 + tdiff * 420;
        if (x < 10 || x > w - 10) {
            continue;
        }
        disc(c, x, cys[ev.lane], pulse(ev, 10.0, tdiff),
             judged_color(ev, lane_color_or(app, lane_note, "#60a5fa")));
    }
    progress(c, app, cur, w);
}

void reference_perspective(const App& app, Canvas& c, int w, int h) {
    const double top_y = 40, bottom_y = h - 120, hit_y = bottom_y - 10, van_x = w / 2.0;
    const double top_w = std::max(80.0, 0.18 * w), bottom_w = 0.92 * w;
    const double span = std::max(1.0, bottom_y - top_y);
    auto lane_center = [&](int i, double y) {
        const double d = (y - top_y) / span;
        const double road_w = top_w * (1 - d) + bottom_w * d;
        const double lane_w = road_w / 12;
        return van_x - road_w / 2 + (i + 0.5) * lane_w;
    };
    c.line(van_x - top_w / 2, top_y, van_x - bottom_w / 2, bottom_y, "#1f2937", 2);
    c.line(van_x + top_w / 2, top_y, van_x + bottom_w / 2, bottom_y, "#1f2937", 2);
    c.line(0, hit_y, w, hit_y, "#3b82f6", 2);
    for (int i = 0; i < 12; ++i) {
        const int note = LANE_ORDER[i];
        c.text(lane_center(i, bottom_y), bottom_y + 22, note_label(note),
               app.muted_notes.count(note) ? "#64748b" : lane_color_or(app, note, "#cbd5e1"),
               TextAnchor::center);
    }
    const double cur = app._current_visual_time;
    if (!app.chart) {
        return;
    }
    for (const NoteEvent& ev : app.chart->events) {
        if (filtered_out(app, ev)) {
            continue;
        }
        const int lane_note = LANE_ORDER[ev.lane];
        const double tdiff = ev.t - cur;
        const double y = hit_y - tdiff * 320;
        if (y < top_y - 30 || y > bottom_y + 30) {
            continue;
        }
        const double x = lane_center(ev.lane, y);
        const double dd = std::clamp((y - top_y) / span, 0.0, 1.0);
        const double base = 8 + (26 - 8) * std::pow(dd, 1.8);
        const std::string color =
            app.muted_notes.count(lane_note) ? "#1f2937" : lane_color_or(app, lane_note, "#60a5fa");
        disc(c, x, y, pulse(ev, base, tdiff), judged_color(ev, color));
    }
    progress(c, app, cur, w);
}

std::string describe(const CanvasItem& it) {
    std::ostringstream out;
    out.precision(17);
    out << it.kind << " (" << it.x0 << ", " << it.y0 << ", " << it.x1 << ", " << it.y1 << ") "
        << it.fill << " / " << it.outline << " w" << it.width << " '" << it.text << "' a"
        << static_cast<int>(it.anchor);
    return out.str();
}

// Where the two lists first differ, or an empty text.
std::string first_difference(const std::vector<CanvasItem>& got,
                             const std::vector<CanvasItem>& want) {
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string g = i < got.size() ? describe(got[i]) : "(none)";
        const std::string w = i < want.size() ? describe(want[i]) : "(none)";
        if (g != w) {
            return "item " + std::to_string(i) + ": got " + g + ", want " + w;
        }
    }
    return "";
}

// Sorted times spread over the song, with some on the exact edges of the screen for this
// canvas and visual time, and some repeated.
std::vector<double> random_times(std::mt19937& rng, int count, double cur, int w, int h) {
    std::uniform_real_distribution<double> song(-5.0, 40.0);
    std::vector<double> edges = {time_at_x(10, cur),    time_at_x(w - 10.0, cur),
                                 time_at_x(40, cur),    time_at_x(w - 40.0, cur),
                                 time_at_y(10, cur, h), time_at_y(h - 90.0, cur, h)};
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const int pick = static_cast<int>(rng() % 10);
        if (pick < 3) {
            const double edge = edges[rng() % edges.size()];
            const int steps = static_cast<int>(rng() % 3) - 1;
            times.push_back(steps == 0 ? edge : std::nextafter(edge, steps * INFINITY));
        } else if (pick == 3 && !times.empty()) {
            times.push_back(times.back());
        } else {
            times.push_back(song(rng));
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

TEST(FullWalk, IndexedRepaintDrawsWhatAWalkOverEveryItemDraws) {
    Harness h;
    App& app = h.start();
    RecordingCanvas& canvas = h.host.canvas_;
    std::mt19937 rng(20240517);
    const std::vector<std::string> results = {"Perfect", "Great", "Good", "Miss", "Extra hit"};

    for (int round = 0; round < 400; ++round) {
        canvas.w = 100 + static_cast<int>(rng() % 1500);
        canvas.h = 100 + static_cast<int>(rng() % 900);
        std::uniform_real_distribution<double> when(-6.0, 42.0);
        const double cur = (rng() % 4 == 0) ? std::floor(when(rng) * 4) / 4 : when(rng);
        app._current_visual_time = cur;

        const int n = static_cast<int>(rng() % 400);
        std::vector<NoteEvent> events;
        for (double t : random_times(rng, n, cur, canvas.w, canvas.h)) {
            std::string result = rng() % 3 == 0 ? results[rng() % results.size()] : "";
            events.push_back(make_note(t, static_cast<int>(rng() % 12), static_cast<int>(rng() % 3),
                                       std::move(result)));
        }
        app.chart =
            make_chart(std::move(events), random_times(rng, 60, cur, canvas.w, canvas.h),
                       random_times(rng, 15, cur, canvas.w, canvas.h), rng() % 8 == 0 ? 0.0 : 35.0);
        app.muted_notes.clear();
        app.drum_tracks.clear();
        for (int note : LANE_ORDER) {
            if (rng() % 5 == 0) {
                app.muted_notes.insert(note);
            }
        }
        if (rng() % 2 == 0) {
            app.drum_tracks = {static_cast<int>(rng() % 3)};
        }

        for (const std::string view : {"Horizontal", "Perspective"}) {
            app.view_mode.set(view);
            app._redraw();
            RecordingCanvas want;
            if (view == "Horizontal") {
                reference_horizontal(app, want, canvas.w, canvas.h);
            } else {
                reference_perspective(app, want, canvas.w, canvas.h);
            }
            ASSERT_EQ(first_difference(canvas.items, want.items), "")
                << view << " round " << round << " on " << canvas.w << " x " << canvas.h << " at "
                << cur;
        }
    }
}

} // namespace
} // namespace tarvelo::testing
