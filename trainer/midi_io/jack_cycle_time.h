#pragma once

#include <algorithm>
#include <optional>

#include <jack/jack.h>

#include "trainer/base/clock.h"

namespace tarvelo {

// Where a JACK cycle lies on the steady clock: the reading at its first frame and the length of
// one frame, both in seconds.
struct CycleTime {
    double start = 0.0;
    double frame = 0.0;

    double at_frame(jack_nframes_t offset) const { return start + offset * frame; }
    // The same cycle that many frames earlier: where what arrives in it was captured.
    CycleTime earlier_by(jack_nframes_t frames) const { return {start - frames * frame, frame}; }
};

// Where the cycle now under way lies on the steady clock, from the server's own timer; called
// from the process callback. Nothing where that timer does not run (a server just started, or
// starting over after a stall).
//
// JACK keeps its times on a clock of its own (Debian's JACK 2 reads the raw monotonic clock,
// which runs apart from the steady clock by the time corrections since boot, a fifth of a second
// on a machine up for some hours): the two are read together to carry the period's start
// across. The period began before its callback runs; a server just started estimates its
// periods ahead of the clock for some seconds (by tens of milliseconds with the dummy driver),
// so a start after now is taken as now. A frame lasts one sample of the server's rate: the
// server's own estimate of a period's length wanders with the machine's load where a timer
// drives it (by half a percent seen on a busy machine), while a sound card's clock keeps its
// rate to a few parts in a million.
inline std::optional<CycleTime> jack_cycle_time(jack_client_t* client, jack_nframes_t nframes) {
    const double steady_now = SteadyClock().now();
    jack_nframes_t frames = 0;
    jack_time_t start_us = 0;
    jack_time_t next_us = 0;
    float period_us = 0.0F;
    if (jack_get_cycle_times(client, &frames, &start_us, &next_us, &period_us) != 0 ||
        next_us <= start_us || nframes == 0) {
        return std::nullopt;
    }
    const double jack_now = static_cast<double>(jack_get_time()) * 1e-6;
    const double start = static_cast<double>(start_us) * 1e-6 + (steady_now - jack_now);
    const jack_nframes_t rate = jack_get_sample_rate(client);
    const double frame = rate > 0 ? 1.0 / static_cast<double>(rate)
                                  : static_cast<double>(next_us - start_us) * 1e-6 / nframes;
    return CycleTime{std::min(start, steady_now), frame};
}

} // namespace tarvelo
