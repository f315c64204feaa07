#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "trainer/base/dynamics.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/kit/kit_dynamics.h"
#include "trainer/kit/kit_pedal.h"

namespace tarvelo {

inline constexpr int LANE_COUNT = static_cast<int>(LANE_ORDER.size());
inline constexpr int NO_LANE = -1;
inline constexpr int MAX_RETRIGGER_MS = 1000;

// The lanes the hi-hat rules speak of.
inline constexpr int HH_CLOSED_LANE = lane_of(gm::CLOSED_HI_HAT);
inline constexpr int HH_OPEN_LANE = lane_of(gm::OPEN_HI_HAT);
inline constexpr int HH_PEDAL_LANE = lane_of(gm::PEDAL_HI_HAT);

// What a lane asks of a stroke before it counts, and how its pad plays soft and hard.
struct LaneRules {
    int velocity_floor = 0; // 0-127: softer strokes are bleed from a neighbouring pad
    int retrigger_ms = 0;   // 0-MAX_RETRIGGER_MS: a stroke this soon after the last is a double
    std::optional<DynamicsBands> bands; // set by a calibration of the pad

    DynamicsBands dynamics() const { return bands.value_or(GENERAL_MIDI_BANDS); }
    friend bool operator==(const LaneRules&, const LaneRules&) = default;
};

// Which notes of a kit count as a stroke on which lane, with each lane's rules and the hi-hat
// pedal's range. A note belongs to at most one lane; a note in no lane is no stroke. A plain
// value without heap parts, so that a published copy costs the MIDI In thread nothing to read.
class KitMap {
  public:
    // The General MIDI map: each lane note and every variant note that NOTE_REMAP folds onto
    // it, which is how strokes were always read; no floors, guards, calibration or pedal.
    KitMap();

    // The lane index of the note; NO_LANE for a note in no lane or outside 0-127.
    int lane_of_note(int note) const {
        return note >= 0 && note < 128 ? lane_by_note_[static_cast<std::size_t>(note)] : NO_LANE;
    }
    // The lane's notes, rising.
    std::vector<int> notes_of(int lane) const;
    // Puts the note into the lane, out of any other; NO_LANE takes it out of every lane.
    void assign(int note, int lane);
    void clear_lane(int lane);

    const LaneRules& rules(int lane) const { return rules_.at(static_cast<std::size_t>(lane)); }
    LaneRules& rules(int lane) { return rules_.at(static_cast<std::size_t>(lane)); }

    // The pedal's ends once learned; before, the kit is taken to send USUAL_PEDAL.
    const std::optional<PedalRange>& pedal() const { return pedal_; }
    void set_pedal(std::optional<PedalRange> range) { pedal_ = range; }

    friend bool operator==(const KitMap&, const KitMap&) = default;

  private:
    std::array<std::int8_t, 128> lane_by_note_{};
    std::array<LaneRules, LANE_ORDER.size()> rules_{};
    std::optional<PedalRange> pedal_;
};

// How hard a stroke on the lane was played, through the pad's own bands.
inline Dynamics played_dynamics(const KitMap& kit, int lane, int velocity) {
    return dynamics_in(kit.rules(lane).dynamics(), velocity);
}

} // namespace tarvelo
