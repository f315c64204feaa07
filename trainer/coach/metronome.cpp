#include "trainer/coach/metronome.h"

#include <cmath>
#include <cstddef>

namespace tarvelo {

namespace {

// Beats and bars come from one grid walk and meet at the same double; the tolerance only keeps
// a bar from missing its beat by a rounding step.
constexpr double SAME_TIME = 1e-6;

// The level of the k-th click of a beat divided into n.
int level_of(int k, int n) {
    if (k == 0) {
        return 0;
    }
    if (n == 4 && k % 2 == 1) {
        return 2;
    }
    return 1;
}

} // namespace

int clicks_per_beat(Subdivision sub) {
    switch (sub) {
    case Subdivision::none:
        return 1;
    case Subdivision::eighths:
        return 2;
    case Subdivision::sixteenths:
        return 4;
    case Subdivision::triplets:
        return 3;
    }
    return 1;
}

int click_velocity(const MetronomeClick& click) {
    if (click.level == 0) {
        return click.accent ? CLICK_ACCENT_VELOCITY : CLICK_VELOCITY;
    }
    return click.level == 1 ? SUBDIVISION_VELOCITY : SIXTEENTH_VELOCITY;
}

std::vector<MetronomeClick> metronome_clicks(const MidiChart& chart, Subdivision sub) {
    const std::vector<double>& beats = chart.beats;
    const std::vector<double>& bars = chart.bars;
    const int n = clicks_per_beat(sub);
    std::vector<MetronomeClick> clicks;
    clicks.reserve(beats.size() * static_cast<std::size_t>(n));
    std::size_t bar = 0;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const double t = beats[i];
        while (bar < bars.size() && bars[bar] < t - SAME_TIME) {
            ++bar;
        }
        const bool accent = bar < bars.size() && std::abs(bars[bar] - t) <= SAME_TIME;
        clicks.push_back({t, accent, 0});
        if (i + 1 == beats.size()) {
            break;
        }
        const double step = (beats[i + 1] - t) / n;
        for (int k = 1; k < n; ++k) {
            clicks.push_back({t + k * step, false, level_of(k, n)});
        }
    }
    return clicks;
}

} // namespace tarvelo
