#pragma once

#include <optional>
#include <string>

#include "trainer/base/clock.h"
#include "trainer/base/play_timing.h"

namespace tarvelo {

// Start and stop of a play-through over the one clock: when it started, how fast it runs, the
// Start/Stop debounce and the pre-roll countdown. It owns no timer; the caller runs the
// countdown steps.
class Transport {
  public:
    explicit Transport(const Clock& clock) : clock_(clock) {}

    PlayTiming timing;           // start, speed and offset of the play-through
    double last_toggle_ts = 0.0; // clock reading of the last accepted Start/Stop

    // The play position for a clock reading, and for the clock now.
    double position(double now) const { return timing.position(now); }
    double position() const { return position(clock_.now()); }

    // The Start/Stop debounce: true, and remembered, when the last accepted toggle lies at least
    // 0.2 s back; requests in between are dropped however many there are.
    bool accept_toggle();

    // The play-through starts `preroll` seconds from now (at once, or already under way, for a
    // pre-roll of 0 or less) at chart time `origin`: the top of the song, or a loop's section.
    void start(double preroll, double origin = 0.0) {
        timing.origin = origin;
        timing.start_ts = clock_.now() + preroll;
    }
    void stop() { timing.start_ts.reset(); }

    // One countdown step: "Start in 1.9s" with another step due, or "GO!" as the last one;
    // nothing once stopped. Each step reads the clock afresh, so late timers never add up.
    struct CountdownStep {
        std::string text;
        bool again = false;
    };
    std::optional<CountdownStep> countdown() const;

    // The tempo percentage Start and the arrows use: the field's number clamped to 50..200,
    // 100 when the field holds none.
    static long long tempo_percent(std::optional<long long> typed);

  private:
    const Clock& clock_;
};

} // namespace tarvelo
