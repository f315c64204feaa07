#pragma once

#include <chrono>
#include <functional>

namespace tarvelo {

// The one monotonic clock, in seconds. Only differences between readings are used, so a jump
// of the wall clock (a time sync during play) never moves the play position.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class SteadyClock final : public Clock {
  public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// One-shot timers on the event thread.
class Scheduler {
  public:
    virtual ~Scheduler() = default;
    virtual void call_later(int ms, std::function<void()> fn) = 0;
};

} // namespace tarvelo
