#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fakes.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo::testing {

inline NoteEvent make_note(double t, int lane, int track = 0, std::string result = "") {
    NoteEvent ev;
    ev.t = t;
    ev.lane = lane;
    ev.note = LANE_ORDER[static_cast<std::size_t>(lane)];
    ev.channel = 9;
    ev.track = track;
    ev.judged = !result.empty();
    ev.result = std::move(result);
    return ev;
}

inline MidiChart make_chart(std::vector<NoteEvent> events, std::vector<double> beats = {},
                            std::vector<double> bars = {}, double length = 10.0) {
    MidiChart chart;
    chart.events = std::move(events);
    chart.beats = std::move(beats);
    chart.bars = std::move(bars);
    chart.length = length;
    return chart;
}

// The chart time drawn nearest to an edge of the screen while still on screen: keep(pos)
// tells whether a position is on screen, and times leave the screen at this edge in the
// direction outward (+INFINITY or -INFINITY). Starts at the guess and moves by single steps.
template <class Pos, class Keep>
double edge_time(double guess, Pos pos, Keep keep, double outward) {
    double t = guess;
    for (int i = 0; i < 256 && !keep(pos(t)); ++i) {
        t = std::nextafter(t, -outward);
    }
    for (int i = 0; i < 256 && keep(pos(std::nextafter(t, outward))); ++i) {
        t = std::nextafter(t, outward);
    }
    return t;
}

// Horizontal view at visual time cur: the last time still drawn at an x left of the hit line
// (x or more), or right of it (x or less).
inline double time_at_x(double x, double cur) {
    auto pos = [cur](double t) { return 120.0 + (t - cur) * PPS_HORIZONTAL; };
    const double guess = cur + (x - 120.0) / PPS_HORIZONTAL;
    if (x < 120.0) {
        return edge_time(
            guess, pos, [x](double p) { return p >= x; }, -INFINITY);
    }
    return edge_time(
        guess, pos, [x](double p) { return p <= x; }, INFINITY);
}

// Perspective view on a canvas h high: the same for a y below the hit line (y or less) or
// above it (y or more).
inline double time_at_y(double y, double cur, int h) {
    const double hit_y = h - 130.0;
    auto pos = [cur, hit_y](double t) { return hit_y - (t - cur) * PPS_VERTICAL; };
    const double guess = cur + (hit_y - y) / PPS_VERTICAL;
    if (y > hit_y) {
        return edge_time(
            guess, pos, [y](double p) { return p <= y; }, -INFINITY);
    }
    return edge_time(
        guess, pos, [y](double p) { return p >= y; }, INFINITY);
}

} // namespace tarvelo::testing
