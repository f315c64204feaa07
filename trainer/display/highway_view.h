#pragma once

#include <span>
#include <string>
#include <string_view>

#include "trainer/display/scene.h"

namespace tarvelo {

// One way of drawing the highway. A view is one class and one entry in the table behind
// highway_views(): the view switch, the repaint and the section drag all go by that table.
class HighwayView {
  public:
    virtual ~HighwayView() = default;

    // The name the settings keep under "view_mode" and the view switch shows.
    virtual std::string_view name() const = 0;
    // Whether the view switch offers it; a view chosen elsewhere (a menu entry) is not among
    // the values "view_mode" takes.
    virtual bool on_view_switch() const { return true; }
    // Draws the whole view onto a cleared canvas and gives each lane's clickable region.
    virtual LaneRegions draw(Canvas& canvas, const Scene& scene) const = 0;
    // The chart time under canvas point (x, y) on a canvas h pixels high, at visual time cur.
    virtual double time_at(double x, double y, double cur, int h) const = 0;
};

// Every view, in the order the view switch offers them.
std::span<const HighwayView* const> highway_views();

// The view a settings value names among those the view switch offers; the first of the table
// for any other text.
const HighwayView& highway_view(const std::string& mode);

// The sheet-music view, where the build has notation; nullptr without it.
const HighwayView* notation_view();

} // namespace tarvelo
