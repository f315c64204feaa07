#pragma once

#include <span>
#include <vector>

namespace tarvelo::notation {

// The two grids a beat is written in: four sixteenths or three triplet eighths (for a quarter
// beat; other beat values scale alike).
inline constexpr int SIXTEENTHS = 4;
inline constexpr int TRIPLETS = 3;

// How far, as a fraction of the beat, a note may lie from a grid point and still be written
// there: half a thirty-second. A note further from both grids is written at its nearest point
// of the beat's grid and marked as off the grid.
inline constexpr double GRID_TOLERANCE = 1.0 / 32.0;

struct Snap {
    int slot = 0;         // 0..grid; `grid` is the next beat's first point
    double error = 0.0;   // |phase - slot / grid|, in beats
    bool off_grid = false; // further than GRID_TOLERANCE from it
};

struct BeatGrid {
    int grid = SIXTEENTHS;
    std::vector<Snap> snaps; // one per phase, in the order given
};

// The grid of one beat, from the phases (0 <= phase < 1, a fraction of the beat) of its notes:
// of the two grids, the one whose largest snapping error is smallest, sixteenths on a tie (an
// empty beat, or notes only on the beat itself). Each note snaps to its nearest point of
// that grid. This is the finest grid that fits: apart from the beat itself, no point of one
// grid lies within twice the tolerance of a point of the other, so where every note fits the
// sixteenths they are chosen, and triplets only where the notes fit them better.
BeatGrid quantise_beat(std::span<const double> phases);

} // namespace tarvelo::notation
