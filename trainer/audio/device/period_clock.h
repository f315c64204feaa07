#pragma once

#include <optional>

namespace tarvelo {

// Where each audio period starts on the trainer's clock, for drivers that do not say: the
// clock read in each callback jitters with the scheduler, while the frames advance evenly, so
// the estimate runs on by the frames rendered and is pulled gently towards each reading. A
// reading far off (the first, or one after a dropout) starts the estimate afresh.
class PeriodClock {
  public:
    explicit PeriodClock(double sample_rate) : sample_rate_(sample_rate) {}

    // The estimated start of the period whose callback read `now` and renders `frames`.
    double period_start(double now, int frames);

  private:
    // How far one reading pulls the estimate, and how far off a reading starts afresh.
    static constexpr double PULL = 1.0 / 64.0;
    static constexpr double RESYNC_SECONDS = 0.02;

    double sample_rate_;
    std::optional<double> expected_; // the start predicted for the next period
};

} // namespace tarvelo
