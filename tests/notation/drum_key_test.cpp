/*
 * Checks the table that gives a drum lane its staff position, notehead and stem. Each row goes
 * from a General MIDI note through lane_of to drum_key, and the lane numbers just outside the
 * table must throw.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "trainer/chart/vocabulary.h"
#include "trainer/notation/drum_key.h"

namespace {

using namespace tarvelo::notation;
namespace gm = tarvelo::gm;

TEST(DrumKey, PlacesEveryLaneOnTheCommonDrumKey) {
    struct Row {
        int note;
        char step;
        int octave;
        Notehead head;
        Stem stem;
    };
    const Row rows[] = {
        {gm::BASS_DRUM_1, 'F', 4, Notehead::normal, Stem::down},
        {gm::ACOUSTIC_SNARE, 'C', 5, Notehead::normal, Stem::up},
        {gm::HI_MID_TOM, 'E', 5, Notehead::normal, Stem::up},
        {gm::LOW_TOM, 'D', 5, Notehead::normal, Stem::up},
        {gm::HIGH_FLOOR_TOM, 'A', 4, Notehead::normal, Stem::up},
        {gm::LOW_FLOOR_TOM, 'G', 4, Notehead::normal, Stem::up},
        {gm::CRASH_CYMBAL_1, 'A', 5, Notehead::x, Stem::up},
        {gm::RIDE_CYMBAL_1, 'F', 5, Notehead::x, Stem::up},
        {gm::RIDE_BELL, 'F', 5, Notehead::diamond, Stem::up},
        {gm::CLOSED_HI_HAT, 'G', 5, Notehead::x, Stem::up},
        {gm::OPEN_HI_HAT, 'G', 5, Notehead::circle_x, Stem::up},
        {gm::PEDAL_HI_HAT, 'D', 4, Notehead::x, Stem::down},
    };
    // Twelve rows for twelve lanes: a lane added to LANE_ORDER fails here until it has a row of
    // its own.
    ASSERT_EQ(std::size(rows), tarvelo::LANE_ORDER.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const DrumKeyEntry& key = drum_key(tarvelo::lane_of(r.note));
        EXPECT_EQ(key.step, r.step);
        EXPECT_EQ(key.octave, r.octave);
        EXPECT_EQ(key.head, r.head);
        EXPECT_EQ(key.stem, r.stem);
    }
    // Lanes count from 0 to 11, so 12 is the first number past the end.
    EXPECT_THROW(drum_key(12), std::out_of_range);
    EXPECT_THROW(drum_key(-1), std::out_of_range);
    // Chords are ordered by these steps: the kick under the snare, the crash above the hi-hat.
    EXPECT_LT(staff_step(drum_key(0)), staff_step(drum_key(1)));
    // A5 against G5: the crash sits one step higher, although its lane number is the lower of the
    // two.
    EXPECT_LT(staff_step(drum_key(9)), staff_step(drum_key(6)));
}

} // namespace
