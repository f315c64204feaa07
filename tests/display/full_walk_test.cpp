// The views find the notes, beats and bars that can be on screen by searching the sorted times.
// Here a plain walk over every item, testing each against the screen rule of its view, must find
// the very same items over many random lists, canvas sizes and visual times, edges included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/display/display_helpers.h"
#include "trainer/display/horizontal.h"
#include "trainer/display/perspective.h"

namespace tarvelo::testing {
namespace {

// The indices of the items a plain walk keeps.
template <class T, class OnScreen>
std::vector<std::size_t> walk(const std::vector<T>& items, OnScreen on_screen) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (on_screen(items[i])) {
            kept.push_back(i);
        }
    }
    return kept;
}

std::vector<std::size_t> run_of(std::pair<std::size_t, std::size_t> run) {
    std::vector<std::size_t> kept;
    for (std::size_t i = run.first; i < run.second; ++i) {
        kept.push_back(i);
    }
    return kept;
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

TEST(FullWalk, SearchedRunsHoldExactlyTheItemsAWalkKeeps) {
    std::mt19937 rng(20240517);
    for (int round = 0; round < 2000; ++round) {
        const int w = 100 + static_cast<int>(rng() % 1500);
        const int h = 100 + static_cast<int>(rng() % 900);
        std::uniform_real_distribution<double> when(-6.0, 42.0);
        const double cur = (rng() % 4 == 0) ? std::floor(when(rng) * 4) / 4 : when(rng);
        std::vector<NoteEvent> notes;
        for (double t : random_times(rng, static_cast<int>(rng() % 400), cur, w, h)) {
            notes.push_back(make_note(t, static_cast<int>(rng() % 12)));
        }
        const std::vector<double> grid = random_times(rng, 60, cur, w, h);
        SCOPED_TRACE("round " + std::to_string(round) + " on " + std::to_string(w) + " x " +
                     std::to_string(h) + " at " + std::to_string(cur));

        // Horizontal: x = 120 + (t - cur) x 420; notes from 10 to w - 10, grid lines over the
        // strips from 40 to w - 40.
        auto x_of = [&](double t) { return 120.0 + (t - cur) * 420.0; };
        EXPECT_EQ(run_of(horizontal_note_run(notes, cur, w)), walk(notes, [&](const NoteEvent& ev) {
                      return !(x_of(ev.t) < 10 || x_of(ev.t) > w - 10);
                  }));
        EXPECT_EQ(run_of(horizontal_grid_run(grid, cur, w)),
                  walk(grid, [&](double t) { return 40 <= x_of(t) && x_of(t) <= w - 40; }));

        // Perspective: y = (h - 130) - (t - cur) x 320; notes from 30 above the far end (y 40)
        // to 30 below the near end (h - 120).
        auto y_of = [&](double t) { return (h - 130.0) - (t - cur) * 320.0; };
        EXPECT_EQ(run_of(perspective_note_run(notes, cur, h)),
                  walk(notes, [&](const NoteEvent& ev) {
                      return !(y_of(ev.t) < 10 || y_of(ev.t) > h - 90.0);
                  }));
    }
}

} // namespace
} // namespace tarvelo::testing
