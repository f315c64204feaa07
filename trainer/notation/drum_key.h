#pragma once

#include <string_view>

namespace tarvelo::notation {

enum class Notehead { normal, x, circle_x, diamond };
enum class Stem { up, down };

// Where a lane's notes sit on the five-line percussion staff (treble-staff positions, as
// notation programs read unpitched notes), how they look and which voice plays them.
struct DrumKeyEntry {
    char step = 'C';
    int octave = 5;
    Notehead head = Notehead::normal;
    Stem stem = Stem::up; // hands up, feet down
};

// The common drum key for a lane of LANE_ORDER; throws std::out_of_range for any other index.
const DrumKeyEntry& drum_key(int lane);

// The staff position counted in diatonic steps from C0: orders the notes of a chord.
int staff_step(const DrumKeyEntry& key);

std::string_view notehead_name(Notehead head);

} // namespace tarvelo::notation
