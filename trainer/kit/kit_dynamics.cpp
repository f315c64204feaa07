#include "trainer/kit/kit_dynamics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelo {

namespace {

double median(std::span<const int> values) {
    std::vector<int> v(values.begin(), values.end());
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

} // namespace

std::optional<DynamicsBands> bands_from_calibration(std::span<const int> soft,
                                                    std::span<const int> normal,
                                                    std::span<const int> hard) {
    if (soft.empty() || normal.empty() || hard.empty()) {
        return std::nullopt;
    }
    const double s = median(soft);
    const double n = median(normal);
    const double h = median(hard);
    if (!(s < n && n < h)) {
        return std::nullopt;
    }
    // Whole velocities: a ghost lies below the lower midpoint, an accent above the upper one.
    DynamicsBands bands{static_cast<int>(std::ceil((s + n) / 2.0)),
                        static_cast<int>(std::floor((n + h) / 2.0)) + 1};
    bands.normal_from = std::clamp(bands.normal_from, 1, 128);
    bands.accent_from = std::clamp(bands.accent_from, bands.normal_from, 128);
    return bands;
}

int DynamicsCalibration::strikes_left() const {
    return next_ < groups_.size() ? per_group_ - static_cast<int>(groups_[next_].size()) : 0;
}

void DynamicsCalibration::strike(int velocity) {
    if (next_ == groups_.size()) {
        return;
    }
    groups_[next_].push_back(velocity);
    if (static_cast<int>(groups_[next_].size()) >= per_group_) {
        ++next_;
    }
}

std::optional<DynamicsBands> DynamicsCalibration::bands() const {
    if (next_ < groups_.size()) {
        return std::nullopt;
    }
    return bands_from_calibration(groups_[0], groups_[1], groups_[2]);
}

} // namespace tarvelo
