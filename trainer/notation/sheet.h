#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trainer/notation/score.h"

namespace tarvelo::notation {

// The engraving sizes, in canvas pixels: everything scales with the staff space.
struct SheetStyle {
    double space = 8.0;     // between two staff lines
    double margin = 16.0;   // left and right of the systems
    double top = 12.0;      // above the first system's room
    double bottom = 20.0;   // below the last system: room for the page number
    double key_width = 0.0; // a column at the left kept free (the view's drum key)
};

// A measure's place on its system: the bar lines around it and where each beat starts.
struct SheetMeasure {
    double x0 = 0.0; // the bar line before it
    double x1 = 0.0; // the bar line after it
    // Beat starts from the first beat to the measure's end: beats + 1 points. Notes sit at
    // their share of the beat between two points.
    std::vector<double> beat_x;
};

// One line of measures. Its staff's top line is at the same height on every page it could be
// on, so a system's height is fixed by its slot on the page.
struct SheetSystem {
    std::size_t first = 0; // measures [first, last)
    std::size_t last = 0;
    int page = 0;
    double top_line = 0.0; // y of the staff's top line, from the page's top
    double x0 = 0.0;       // where the staff lines begin (the clef stands here)
    double x1 = 0.0;       // where they end: the last measure's bar line
};

// The whole score laid out in systems that fill pages of a given size. Built once per song
// and size; the view draws the page of the play position from it every frame.
struct Sheet {
    Score score;
    SheetStyle style;
    int width = 0;
    int height = 0;
    std::vector<SheetMeasure> measures; // one per measure of the score
    std::vector<SheetSystem> systems;
    int systems_per_page = 1;
    int pages = 0;
    std::string problem; // why the song has no notation (no drum notes, …); empty otherwise

    // The system a measure stands on.
    std::size_t system_of(std::size_t measure) const;
    // The x of a point `division` divisions into measure m.
    double x_of(std::size_t measure, double division) const;
    // The y of a staff position (diatonic steps above the bottom line) on a system.
    double y_of(const SheetSystem& system, int position) const;
};

// Rooms above and below a staff, and the distance from one system to the next, in spaces.
inline constexpr double ROOM_ABOVE = 6.0;
inline constexpr double ROOM_BELOW = 4.5;
inline constexpr double STAFF_SPACES = 4.0;

// Lays the score out on pages of width x height pixels: measures are as wide as their
// shortest notes need, as many as fit make a system, and the system is stretched to the full
// width (the last one only as far as it reads well). At least one system makes a page and
// one measure a system, however small the page.
Sheet lay_out_sheet(Score score, int width, int height, const SheetStyle& style = {});

// Where the play position t stands: the measure, and how far into it in divisions; before
// the first measure its start, after the last its end.
struct SheetPlace {
    std::size_t measure = 0;
    double division = 0.0;
};
SheetPlace place_at(const Sheet& sheet, double t);

// The page showing time t: the page turns when the play position reaches its first system.
int page_at(const Sheet& sheet, double t);

} // namespace tarvelo::notation
