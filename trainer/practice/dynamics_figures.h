#pragma once

#include <array>

#include "trainer/chart/vocabulary.h"
#include "trainer/play/dynamics.h"

namespace tarvelo {

// One graded stroke's dynamics: how hard its note was meant, how hard it came, the verdict.
struct StrokeDynamics {
    Dynamics intended = Dynamics::normal;
    int velocity = 0;
    DynamicsVerdict verdict = DynamicsVerdict::right;
};

// How the dynamics of one lane's strokes, or of all, came out in a play-through.
struct LaneDynamicsFigures {
    int judged = 0; // graded strokes with a velocity, in a song with dynamics
    int right = 0;
    int too_soft = 0;
    int too_loud = 0;
    // Velocities of the strokes on normal notes: how even the ordinary strokes are.
    int normal_count = 0;
    double normal_sum = 0.0;
    double normal_square_sum = 0.0;

    // Strokes with the right dynamics, in percent of those judged; 0 before any.
    double accuracy() const;
    // The spread (standard deviation) of the velocity over the normal notes: 0 is perfectly
    // even; 0 with fewer than two such strokes.
    double evenness() const;
};

class DynamicsFigures {
  public:
    void count(int lane, const StrokeDynamics& stroke);

    const LaneDynamicsFigures& lane(int lane) const {
        return lanes_.at(static_cast<std::size_t>(lane));
    }
    const LaneDynamicsFigures& total() const { return total_; }

  private:
    std::array<LaneDynamicsFigures, LANE_ORDER.size()> lanes_{};
    LaneDynamicsFigures total_;
};

} // namespace tarvelo
