#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "trainer/base/dynamics.h"

namespace tarvelo {

// A pad's two velocity thresholds: below normal_from a stroke is a ghost, from accent_from on
// an accent, normal in between. Always 1 <= normal_from <= accent_from <= 128 (128: the pad
// plays no accent).
struct DynamicsBands {
    int normal_from = 64;
    int accent_from = 112;
    friend bool operator==(const DynamicsBands&, const DynamicsBands&) = default;
};

// Without a calibration a pad is read with the dynamic marks' usual velocities (p 48, mp 64,
// mf 80, f 96, ff 112): p and softer is a ghost (below 64), ff and louder an accent (from 112),
// mp to f normal.
inline constexpr DynamicsBands GENERAL_MIDI_BANDS{64, 112};

constexpr bool valid_bands(const DynamicsBands& b) {
    return b.normal_from >= 1 && b.normal_from <= b.accent_from && b.accent_from <= 128;
}

constexpr Dynamics dynamics_in(const DynamicsBands& bands, int velocity) {
    if (velocity < bands.normal_from) {
        return Dynamics::ghost;
    }
    return velocity >= bands.accent_from ? Dynamics::accent : Dynamics::normal;
}

// The bands from a calibration: a few soft, normal and hard strikes of one pad. Each group is
// represented by its median (one stray strike in three does not move it), and the thresholds
// lie halfway between neighbouring medians; a velocity exactly halfway counts as normal.
// Nothing when a group is empty or the medians do not rise from soft to normal to hard.
std::optional<DynamicsBands> bands_from_calibration(std::span<const int> soft,
                                                    std::span<const int> normal,
                                                    std::span<const int> hard);

// The "Dynamics" step of one pad: the drummer strikes it softly a few times, then normally,
// then hard, and the bands come from the three groups.
class DynamicsCalibration {
  public:
    enum class Group { soft, normal, hard, complete };

    explicit DynamicsCalibration(int strikes_per_group = 4) : per_group_(strikes_per_group) {}

    Group group() const { return static_cast<Group>(next_); }
    int strikes_left() const;
    // One strike into the group asked for; nothing more once complete.
    void strike(int velocity);
    // The bands once complete; nothing before, or where the groups did not rise.
    std::optional<DynamicsBands> bands() const;

  private:
    int per_group_;
    std::size_t next_ = 0;
    std::array<std::vector<int>, 3> groups_;
};

} // namespace tarvelo
