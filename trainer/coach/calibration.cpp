/*
 * Measures how far strokes land from evenly spaced clicks and turns the offsets into a latency
 * correction or a request to retry. A run lays out its click times when it is built, stroke()
 * gathers offsets against them, and the outcome is worked out once, either by the stroke that
 * completes the count or by at() after the last click. From then on strokes are ignored, the beat
 * stays dark and the text is the outcome's.
 */
#include "trainer/coach/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tarvelo {

namespace {

constexpr double LIT_S = 0.1;

// The value at fraction q of the sorted values, between neighbours linearly.
double quantile(const std::vector<double>& sorted, double q) {
    // Sixteen values put q = 0.25 at 3.75, three quarters of the way from the fourth value to the
    // fifth. The list must not be empty, since size() - 1 would wrap around.
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    // At q = 1 the position is the last index, so the upper neighbour is held there.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

} // namespace

CalibrationOutcome calibration_outcome(std::span<const double> offsets_ms) {
    CalibrationOutcome out;
    // Returning here also keeps an empty list away from quantile(); correction_ms stays unset.
    if (static_cast<int>(offsets_ms.size()) < CALIBRATION_STROKES) {
        out.text = "Only " + std::to_string(offsets_ms.size()) + " of " +
                   std::to_string(CALIBRATION_STROKES) + " strokes came: try again.";
        return out;
    }
    std::vector<double> sorted(offsets_ms.begin(), offsets_ms.end());
    std::sort(sorted.begin(), sorted.end());
    out.scatter_ms = quantile(sorted, 0.75) - quantile(sorted, 0.25);
    if (out.scatter_ms > CALIBRATION_SCATTER_MS) {
        out.text = "The strokes scattered too much to trust (" +
                   std::to_string(std::lround(out.scatter_ms)) +
                   " ms between the middle half): try again.";
        return out;
    }
    // lround takes halves away from zero: a median of 12.5 gives 13, one of -12.5 gives -13.
    const int ms = static_cast<int>(std::lround(quantile(sorted, 0.5)));
    out.correction_ms = ms;
    out.text = ms == 0 ? "Your strokes arrive on time: correction 0 ms."
                       : "Your strokes arrive " + std::to_string(std::abs(ms)) + " ms " +
                             (ms > 0 ? "late" : "early") + ": correction " + std::to_string(ms) +
                             " ms.";
    return out;
}

CalibrationRun::CalibrationRun(double first_click) {
    const int count = CALIBRATION_LEAD_IN + CALIBRATION_STROKES + CALIBRATION_SPARE;
    for (int i = 0; i < count; ++i) {
        clicks_.push_back(first_click + CALIBRATION_BEAT_S * i);
    }
}

void CalibrationRun::stroke(double ts) {
    // Half a beat ahead of the first counted click, so an early stroke on it still counts: with
    // the first click at 10.0, that click is at 12.4 and strokes count from 12.1.
    const double counted_from = clicks_[CALIBRATION_LEAD_IN] - CALIBRATION_BEAT_S / 2.0;
    if (outcome_ || ts < counted_from) {
        return;
    }
    const auto nearest = std::min_element(clicks_.begin(), clicks_.end(), [ts](double a, double b) {
        return std::abs(ts - a) < std::abs(ts - b);
    });
    offsets_ms_.push_back((ts - *nearest) * 1000.0);
    if (strokes() == CALIBRATION_STROKES) {
        outcome_ = calibration_outcome(offsets_ms_);
    }
}

void CalibrationRun::at(double now) {
    // The half beat after the last click leaves time for a late stroke on it.
    if (!outcome_ && now > clicks_.back() + CALIBRATION_BEAT_S / 2.0) {
        outcome_ = calibration_outcome(offsets_ms_);
    }
}

bool CalibrationRun::beat_lit(double now) const {
    if (outcome_) {
        return false;
    }
    return std::any_of(clicks_.begin(), clicks_.end(),
                       [now](double c) { return now >= c && now < c + LIT_S; });
}

std::string CalibrationRun::text(double now) const {
    if (outcome_) {
        return outcome_->text;
    }
    const long heard = std::count_if(clicks_.begin(), clicks_.begin() + CALIBRATION_LEAD_IN,
                                     [now](double c) { return c <= now; });
    if (heard < CALIBRATION_LEAD_IN) {
        return "Listen: " + std::to_string(CALIBRATION_LEAD_IN - heard) +
               " clicks, then strike any pad or key with them";
    }
    return "Strike with the clicks: " + std::to_string(strokes()) + " of " +
           std::to_string(CALIBRATION_STROKES);
}

} // namespace tarvelo
