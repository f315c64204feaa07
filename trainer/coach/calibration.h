#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelo {

// The calibration: clicks at a steady tempo, the drummer strikes any pad or key with them, and
// the median of the strokes' offsets from their clicks becomes the stroke latency correction.
inline constexpr double CALIBRATION_BEAT_S = 0.6; // 100 beats a minute
inline constexpr int CALIBRATION_LEAD_IN = 4;     // clicks heard before strokes count
inline constexpr int CALIBRATION_STROKES = 16;
inline constexpr int CALIBRATION_SPARE = 8; // clicks beyond the 16 for strokes that were left out

// The rule for trusting the median: the middle half of the offsets (from the first quartile to
// the third) lies within CALIBRATION_SCATTER_MS. A drummer playing with the click keeps his
// strokes far closer; wider, the strokes follow no click and the median says nothing of the
// latency: the calibration asks to be tried again.
inline constexpr double CALIBRATION_SCATTER_MS = 30.0;

// What the offsets came to.
struct CalibrationOutcome {
    std::optional<int> correction_ms; // the median, in whole ms (positive: strokes arrive late)
    double scatter_ms = 0.0;          // the middle half's width
    std::string text;                 // what the calibration window says
};
// From CALIBRATION_STROKES offsets (fewer: a retry, for too few strokes).
CalibrationOutcome calibration_outcome(std::span<const double> offsets_ms);

// One calibration run over a clock: the clicks' readings, the strokes' offsets from the
// nearest click, and its outcome once the 16th stroke came or the clicks ran out.
class CalibrationRun {
  public:
    // Clicks from `first_click` on, CALIBRATION_BEAT_S apart.
    explicit CalibrationRun(double first_click);

    const std::vector<double>& clicks() const { return clicks_; }
    // A stroke taken at clock reading ts; strokes before the lead-in's end, or after the
    // outcome, are left out.
    void stroke(double ts);
    // Looks at the clock: after the last click an outcome is due even without 16 strokes.
    void at(double now);
    int strokes() const { return static_cast<int>(offsets_ms_.size()); }
    const std::optional<CalibrationOutcome>& outcome() const { return outcome_; }
    // Whether the beat shows lit at a clock reading: a tenth of a second from each click.
    bool beat_lit(double now) const;
    // "Listen: 3 clicks, then strike with them", "Strike with the clicks: 5 of 16", the outcome.
    std::string text(double now) const;

  private:
    std::vector<double> clicks_;
    std::vector<double> offsets_ms_;
    std::optional<CalibrationOutcome> outcome_;
};

} // namespace tarvelo
