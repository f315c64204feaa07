#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "trainer/display/highway_view.h"
#include "trainer/display/scene.h"

namespace tarvelo {

// The perspective highway: the lanes side by side on a road that narrows towards the top,
// notes coming down towards a horizontal hit line and growing as they approach.
// Draws the whole view onto a cleared canvas and gives each lane's clickable column.
LaneRegions draw_perspective(Canvas& canvas, const Scene& scene);

// The run [first, last) of notes, sorted by time, whose centre lies from 30 pixels above the
// road's far end to 30 below its near end.
std::pair<std::size_t, std::size_t> perspective_note_run(const std::vector<NoteEvent>& events,
                                                         double cur, int h);

// The chart time at canvas height y on a canvas h high, at visual time cur.
double perspective_time_at(double y, double cur, int h);

class PerspectiveView final : public HighwayView {
  public:
    std::string_view name() const override { return "Perspective"; }
    LaneRegions draw(Canvas& canvas, const Scene& scene) const override {
        return draw_perspective(canvas, scene);
    }
    double time_at(double /*x*/, double y, double cur, int h) const override {
        return perspective_time_at(y, cur, h);
    }
};

} // namespace tarvelo
