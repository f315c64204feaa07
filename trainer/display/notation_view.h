#pragma once

#include <array>
#include <cstddef>

#include "trainer/display/highway_view.h"
#include "trainer/display/notation_sheets.h"
#include "trainer/display/scene.h"
#include "trainer/notation/sheet.h"

namespace tarvelo {

// The drum part as sheet music: systems of the percussion staff filling the canvas, the page
// of the play position with a cursor on it, and a drum key at the left whose rows mute their
// lanes. Judged notes take their result's colour, muted lanes' notes are grey.
LaneRegions draw_notation(Canvas& canvas, const Scene& scene);

// The sheet style of the view: the drum key's column kept free at the left.
notation::SheetStyle notation_view_style();

// The drum key's rows, top to bottom: the lanes by their place on the staff, highest first.
const std::array<int, 12>& drum_key_rows();

class NotationView final : public HighwayView {
  public:
    std::string_view name() const override { return "Notation"; }
    bool on_view_switch() const override { return false; }
    LaneRegions draw(Canvas& canvas, const Scene& scene) const override {
        return draw_notation(canvas, scene);
    }
    // Sections are dragged on the highways; the sheet reads no time from a point.
    double time_at(double /*x*/, double /*y*/, double cur, int /*h*/) const override { return cur; }
};

} // namespace tarvelo
