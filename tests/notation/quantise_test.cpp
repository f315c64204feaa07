/*
 * Runs quantise_beat over a table of note positions within one beat and checks the chosen grid,
 * then the slot and off-grid flag of each note.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/notation/quantise.h"

namespace {

using tarvelo::notation::quantise_beat;
using tarvelo::notation::SIXTEENTHS;
using tarvelo::notation::TRIPLETS;

// Phases are fractions of a beat; slots and off_grid run parallel to them, one entry per note.
struct QuantiseCase {
    std::string name;
    std::vector<double> phases;
    int grid;
    std::vector<int> slots;
    std::vector<bool> off_grid;
};

TEST(QuantiseBeat, ChoosesTheGridWhoseLargestErrorIsSmallest) {
    // When both grids miss by the same amount, sixteenths are expected: 0.12 is nearest to slot 0
    // on either. A slot may equal the grid's size, meaning the next beat, as 0.99 gives 4 in
    // sixteenths and 3 in triplets. On sixteenths a miss of 0.02 is still on the grid, while 0.04
    // is off it.
    const std::vector<QuantiseCase> cases = {
        {"empty beat", {}, SIXTEENTHS, {}, {}},
        {"on the beat", {0.0}, SIXTEENTHS, {0}, {false}},
        {"straight sixteenths", {0.0, 0.25, 0.5, 0.75}, SIXTEENTHS, {0, 1, 2, 3}, {false, false, false, false}},
        {"straight eighths", {0.0, 0.5}, SIXTEENTHS, {0, 2}, {false, false}},
        {"played sixteenths", {0.01, 0.26, 0.49, 0.735}, SIXTEENTHS, {0, 1, 2, 3}, {false, false, false, false}},
        {"triplets", {0.0, 1.0 / 3, 2.0 / 3}, TRIPLETS, {0, 1, 2}, {false, false, false}},
        {"played triplets", {0.02, 0.345, 0.65}, TRIPLETS, {0, 1, 2}, {false, false, false}},
        {"shuffle", {0.0, 2.0 / 3}, TRIPLETS, {0, 2}, {false, false}},
        // A sixteenth swung to 58 %: 0.04 from the sixteenth, 0.044 from the triplet.
        {"lightly swung sixteenth", {0.0, 0.29, 0.5}, SIXTEENTHS, {0, 1, 2}, {false, true, false}},
        {"between the grids", {0.12}, SIXTEENTHS, {0}, {true}},
        {"flam", {0.0, 0.02}, SIXTEENTHS, {0, 0}, {false, false}},
        {"early for the next beat", {0.5, 0.99}, SIXTEENTHS, {2, 4}, {false, false}},
        {"early for the next beat in triplets", {1.0 / 3, 0.99}, TRIPLETS, {1, 3}, {false, false}},
    };
    for (const QuantiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto beat = quantise_beat(c.phases);
        EXPECT_EQ(beat.grid, c.grid);
        // Must be fatal, since the loop below indexes snaps by the expected length.
        ASSERT_EQ(beat.snaps.size(), c.slots.size());
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(beat.snaps[i].slot, c.slots[i]) << i;
            EXPECT_EQ(beat.snaps[i].off_grid, c.off_grid[i]) << i;
        }
    }
}

} // namespace
