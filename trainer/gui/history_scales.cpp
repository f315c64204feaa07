#include "trainer/gui/history_scales.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

std::vector<double> AxisScale::ticks() const {
    std::vector<double> out;
    if (!(step > 0.0) || high < low) {
        return out;
    }
    // Counted in whole steps, so no sum of steps drifts off a round value.
    const double slack = step * 1e-9;
    const auto first = static_cast<long long>(std::ceil((low - slack) / step));
    const auto last = static_cast<long long>(std::floor((high + slack) / step));
    for (long long k = first; k <= last; ++k) {
        out.push_back(static_cast<double>(k) * step);
    }
    return out;
}

double nice_ceiling(double v) {
    if (v <= 1.0) {
        return 1.0;
    }
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= v) {
            return m * power;
        }
    }
    return 10.0 * power;
}

HistoryScales history_scales(int count, long long top_score, int low_tempo, int high_tempo) {
    HistoryScales s;
    const double n = std::max(count, 1);
    const double pad = std::max(0.5, n * 0.01);
    s.play_through = {1.0 - pad, n + pad, nice_ceiling(n / 10.0)};
    s.accuracy = {0.0, 100.0, 20.0};
    const double score_top = nice_ceiling(static_cast<double>(std::max(top_score, 0LL)));
    s.score = {0.0, score_top, std::max(1.0, score_top / 5.0)};
    // Whole tens around the tempos played, so a steady climb reads as steps.
    const double low = std::floor(low_tempo / 10.0) * 10.0 - 10.0;
    const double high = std::ceil(high_tempo / 10.0) * 10.0 + 10.0;
    s.tempo = {low, high, std::max(10.0, nice_ceiling((high - low) / 8.0))};
    return s;
}

} // namespace tarvelo
