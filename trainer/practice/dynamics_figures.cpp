/*
 * Tallies verdicts and velocities per lane and overall, as running sums from which accuracy and
 * evenness are worked out on request.
 */
#include "trainer/practice/dynamics_figures.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

double LaneDynamicsFigures::accuracy() const {
    return judged == 0 ? 0.0 : 100.0 * right / judged;
}

double LaneDynamicsFigures::evenness() const {
    if (normal_count < 2) {
        return 0.0;
    }
    const double mean = normal_sum / normal_count;
    // Mean of the squares less the square of the mean: 60 and 80 give 5000 - 4900, a spread of 10.
    // Rounding could leave a tiny negative, hence the max.
    return std::sqrt(std::max(0.0, normal_square_sum / normal_count - mean * mean));
}

void DynamicsFigures::count(int lane, const StrokeDynamics& stroke) {
    // A stroke outside the lanes is left out of the total too.
    if (lane < 0 || static_cast<std::size_t>(lane) >= lanes_.size()) {
        return;
    }
    for (LaneDynamicsFigures* f : {&lanes_[static_cast<std::size_t>(lane)], &total_}) {
        ++f->judged;
        switch (stroke.verdict) {
        case DynamicsVerdict::right:
            ++f->right;
            break;
        case DynamicsVerdict::too_soft:
            ++f->too_soft;
            break;
        case DynamicsVerdict::too_loud:
            ++f->too_loud;
            break;
        }
        if (stroke.intended == Dynamics::normal) {
            ++f->normal_count;
            f->normal_sum += stroke.velocity;
            f->normal_square_sum += static_cast<double>(stroke.velocity) * stroke.velocity;
        }
    }
}

} // namespace tarvelo
