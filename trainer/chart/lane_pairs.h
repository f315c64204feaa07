#pragma once

#include <array>
#include <string_view>

#include "common/midi/gm_drums.h"

namespace tarvelo {

// A four-lane rhythm-game chart has one pad per colour where a kit has two: yellow is the hi-hat
// or Tom 1, blue the ride or Tom 2, green a crash or the floor tom, and the chart does not say
// which. Its notes are shown on the cymbal's lane, because the groove the chart is written for
// is played there (a hi-hat or ride pattern under kick and snare; the toms are the fills), and
// a stroke on the cymbal or on the tom of the colour meets them.
struct LanePair {
    int cymbal;             // the lane note the chart's notes are shown on
    int cymbal_zone;        // the cymbal's other lane (open hi-hat, ride bell), or -1
    int tom;                // the tom of the same colour
    std::string_view label; // the lane's label while the pair applies
};

inline constexpr std::array<LanePair, 3> LANE_PAIRS = {{
    {gm::CLOSED_HI_HAT, gm::OPEN_HI_HAT, gm::HI_MID_TOM, "HH/T1"},
    {gm::RIDE_CYMBAL_1, gm::RIDE_BELL, gm::LOW_TOM, "Ride/T2"},
    {gm::CRASH_CYMBAL_1, -1, gm::LOW_FLOOR_TOM, "Crash/FT"},
}};

// The pair a lane note belongs to (as its cymbal, the cymbal's other zone or its tom).
constexpr const LanePair* lane_pair_of(int lane_note) {
    for (const LanePair& pair : LANE_PAIRS) {
        if (lane_note == pair.cymbal || lane_note == pair.cymbal_zone || lane_note == pair.tom) {
            return &pair;
        }
    }
    return nullptr;
}

// The pair whose notes are shown on this lane note's lane.
constexpr const LanePair* shown_pair_of(int lane_note) {
    const LanePair* pair = lane_pair_of(lane_note);
    return pair != nullptr && pair->cymbal == lane_note ? pair : nullptr;
}

// The lane note whose notes a stroke of this lane note meets in a paired chart: its pair's
// cymbal; the note itself outside the pairs.
constexpr int paired_lane_note(int lane_note) {
    const LanePair* pair = lane_pair_of(lane_note);
    return pair != nullptr ? pair->cymbal : lane_note;
}

} // namespace tarvelo
