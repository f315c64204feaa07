#pragma once

#include <set>
#include <string>

#include "trainer/chart/chart.h"
#include "trainer/display/canvas.h"
#include "trainer/notation/drum_key.h"
#include "trainer/notation/sheet.h"

namespace tarvelo {

// Ink and paper of the notation, on screen and in print.
namespace staff_ink {
inline const std::string PAPER = "#fbfaf6";
inline const std::string INK = "#111827";
inline const std::string STAFF = "#4b5563";
inline const std::string MUTED = "#c0c6cf";   // notes of a muted lane
inline const std::string OFF_GRID = "#c2410c"; // the mark of a note that fits no grid
inline const std::string FAINT = "#6b7280";    // bar numbers, page numbers
} // namespace staff_ink

// How the notes are coloured: without a chart every note is ink (the printed page); with one,
// a judged note takes its result's colour, and a muted lane's notes are grey.
struct StaffColors {
    const MidiChart* chart = nullptr;
    const std::set<int>* muted_notes = nullptr;
};

// The systems of one page of the sheet: staves, clefs, time signatures, tempo marks, bar
// lines and numbers, notes with their stems, beams, tuplets, accents and ghost brackets, and
// rests. Coordinates are the sheet's, from the canvas's top left.
void draw_sheet_page(Canvas& canvas, const notation::Sheet& sheet, int page,
                     const StaffColors& colors);

// A notehead of the given kind centred on (x, y) for a staff space of sp pixels.
void draw_notehead(Canvas& canvas, notation::Notehead head, double x, double y, double sp,
                   const std::string& color, bool hollow);

// A lane's staff position in diatonic steps above the bottom line (E4 is 0).
int staff_position(int lane);

} // namespace tarvelo
