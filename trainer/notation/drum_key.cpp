#include "trainer/notation/drum_key.h"

#include <array>
#include <stdexcept>
#include <string>

#include "trainer/chart/vocabulary.h"

namespace tarvelo::notation {

namespace {

// In LANE_ORDER's order: kick, snare, the four toms from high to low, crash, ride, ride bell,
// closed, open and pedal hi-hat.
constexpr std::array<DrumKeyEntry, LANE_ORDER.size()> KEY = {{
    {'F', 4, Notehead::normal, Stem::down}, // kick: bottom space
    {'C', 5, Notehead::normal, Stem::up},   // snare: third space
    {'E', 5, Notehead::normal, Stem::up},   // tom 1: fourth space
    {'D', 5, Notehead::normal, Stem::up},   // tom 2: fourth line
    {'A', 4, Notehead::normal, Stem::up},   // tom 3: second space
    {'G', 4, Notehead::normal, Stem::up},   // floor tom: second line
    {'A', 5, Notehead::x, Stem::up},        // crash: on the ledger line above
    {'F', 5, Notehead::x, Stem::up},        // ride: top line
    {'F', 5, Notehead::diamond, Stem::up},  // ride bell: top line, diamond
    {'G', 5, Notehead::x, Stem::up},        // closed hi-hat: above the top line
    {'G', 5, Notehead::circle_x, Stem::up}, // open hi-hat: the same, circled
    {'D', 4, Notehead::x, Stem::down},      // hi-hat pedal: below the staff
}};

} // namespace

const DrumKeyEntry& drum_key(int lane) {
    if (lane < 0 || static_cast<std::size_t>(lane) >= KEY.size()) {
        throw std::out_of_range("no drum key position for lane " + std::to_string(lane));
    }
    return KEY[static_cast<std::size_t>(lane)];
}

int staff_step(const DrumKeyEntry& key) {
    constexpr std::string_view STEPS = "CDEFGAB";
    return key.octave * 7 + static_cast<int>(STEPS.find(key.step));
}

std::string_view notehead_name(Notehead head) {
    switch (head) {
    case Notehead::x:
        return "x";
    case Notehead::circle_x:
        return "circle-x";
    case Notehead::diamond:
        return "diamond";
    case Notehead::normal:
        break;
    }
    return "normal";
}

} // namespace tarvelo::notation
