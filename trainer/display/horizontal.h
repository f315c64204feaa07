#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "trainer/display/highway_view.h"
#include "trainer/display/scene.h"

namespace tarvelo {

// The horizontal highway: twelve lane strips stacked from top to bottom, notes travelling from
// right to left towards a vertical hit line, beat and bar lines travelling with them.
// Draws the whole view onto a cleared canvas and gives each lane's clickable strip.
LaneRegions draw_horizontal(Canvas& canvas, const Scene& scene);

// Which items are on screen, as index runs [first, last) into lists sorted by time: the notes
// whose centre lies from 10 to w - 10, and the grid lines from 40 to w - 40 (over the strips).
std::pair<std::size_t, std::size_t> horizontal_note_run(const std::vector<NoteEvent>& events,
                                                        double cur, int w);
std::pair<std::size_t, std::size_t> horizontal_grid_run(const std::vector<double>& times,
                                                        double cur, int w);

// The chart time under canvas x at visual time cur.
double horizontal_time_at(double x, double cur);

class HorizontalView final : public HighwayView {
  public:
    std::string_view name() const override { return "Horizontal"; }
    LaneRegions draw(Canvas& canvas, const Scene& scene) const override {
        return draw_horizontal(canvas, scene);
    }
    double time_at(double x, double /*y*/, double cur, int /*h*/) const override {
        return horizontal_time_at(x, cur);
    }
};

} // namespace tarvelo
