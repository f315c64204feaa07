/*
 * Holds the work on KitMap's note table: the constructor fills it by folding each note to its
 * lane, and the other methods search or change it, since no list per lane is kept.
 */
#include "trainer/kit/kit_map.h"

#include <stdexcept>

namespace tarvelo {

KitMap::KitMap() {
    for (int note = 0; note < 128; ++note) {
        lane_by_note_[static_cast<std::size_t>(note)] =
            static_cast<std::int8_t>(lane_of(fold_note(note)));
    }
}

std::vector<int> KitMap::notes_of(int lane) const {
    std::vector<int> notes;
    for (int note = 0; note < 128; ++note) {
        if (lane_of_note(note) == lane) {
            notes.push_back(note);
        }
    }
    return notes;
}

void KitMap::assign(int note, int lane) {
    if (note < 0 || note > 127 || lane < NO_LANE || lane >= LANE_COUNT) {
        throw std::out_of_range("no such note or lane");
    }
    lane_by_note_[static_cast<std::size_t>(note)] = static_cast<std::int8_t>(lane);
}

void KitMap::clear_lane(int lane) {
    // Only the notes leave the lane; its rules stay.
    for (auto& l : lane_by_note_) {
        if (l == lane) {
            l = NO_LANE;
        }
    }
}

} // namespace tarvelo
