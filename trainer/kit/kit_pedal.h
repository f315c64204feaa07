#pragma once

#include <optional>

namespace tarvelo {

// The hi-hat pedal's position comes as controller 4. Most modules send 0 with the pedal up
// (hi-hat open) and 127 pressed fully (closed), but some run the other way and many never reach
// either end, so a pedal is described by the two ends its own kit sends.
inline constexpr int PEDAL_CONTROLLER = 4;

// A learned range shorter than this is a twitch of the foot, not a press.
inline constexpr int MIN_PEDAL_TRAVEL = 24;

struct PedalRange {
    int closed = 127; // pressed fully
    int open = 0;     // foot off

    // The hi-hat counts as open once the pedal has come up more than a quarter of its travel
    // from the closed end: a foot resting on a closed hi-hat seldom holds the very end, while a
    // foot lifted for an open sound comes well beyond.
    constexpr bool is_open(int value) const {
        const int up = closed > open ? closed - value : value - closed;
        const int travel = closed > open ? closed - open : open - closed;
        return 4 * up > travel;
    }
    friend bool operator==(const PedalRange&, const PedalRange&) = default;
};

// What a kit whose pedal was never learned is taken to send.
inline constexpr PedalRange USUAL_PEDAL{127, 0};
inline constexpr PedalRange REVERSED_PEDAL{0, 127};

constexpr bool valid_pedal(const PedalRange& r) {
    const int travel = r.closed > r.open ? r.closed - r.open : r.open - r.closed;
    return r.closed >= 0 && r.closed <= 127 && r.open >= 0 && r.open <= 127 &&
           travel >= MIN_PEDAL_TRAVEL;
}

// "Learn pedal": with the foot off, the drummer presses the pedal fully and lets it up again.
// The farthest point from where the pedal started is its closed end; once the pedal is back
// within a quarter of that travel of its start, the learning ends, and the most open value
// seen is the open end. Works whichever way the kit counts.
class PedalLearner {
  public:
    // Starts over from the pedal's last known position (none before the kit sent any).
    void begin(std::optional<int> current);
    void cancel() { active_ = false; }
    bool active() const { return active_; }
    // One controller 4 value; the range once the press and the release are complete.
    std::optional<PedalRange> feed(int value);

  private:
    bool active_ = false;
    std::optional<int> start_;
    int far_ = 0; // farthest from the start: the pressed end
    int low_ = 0;
    int high_ = 0;
};

} // namespace tarvelo
