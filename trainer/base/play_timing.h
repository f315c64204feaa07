#pragma once

#include <optional>

namespace tarvelo {

// Where a play-through stands in time: the play position for a clock reading, and the clock
// reading for a play position.
struct PlayTiming {
    std::optional<double> start_ts; // clock reading at which the pre-roll ends; absent: stopped
    double speed = 1.0;             // chart seconds per clock second
    double offset = 0.0;            // seconds added to every play position
    double origin = 0.0;            // chart time at start_ts: 0.0, or a looped section's start

    // (now - start_ts) x speed + offset (+ origin) while a play-through is under way (negative
    // during the pre-roll), 0.0 while stopped.
    double position(double now) const {
        return start_ts ? (now - *start_ts) * speed + offset + origin : 0.0;
    }
    // The clock reading at which the position reaches chart time t; nothing while stopped or
    // while the position does not move forward.
    std::optional<double> clock_at(double t) const {
        if (!start_ts || !(speed > 0.0)) {
            return std::nullopt;
        }
        return *start_ts + (t - offset - origin) / speed;
    }
    friend bool operator==(const PlayTiming&, const PlayTiming&) = default;
};

} // namespace tarvelo
