#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace tarvelo {

// One stroke on its way to the judging.
struct HitEvent {
    std::string kind = "hit"; // only "hit" exists; the tick drops other kinds
    int note = 0;             // as it arrived, not folded
    double ts = 0.0;          // clock reading when it came in
    int velocity = 0;         // 1..127 from the kit; 0: the source knows none
};

// Unbounded FIFO shared by the producers (keyboard, MIDI In thread, simulator worker) and
// its one consumer, the frame tick. put() only takes a short lock and never waits for room.
class HitQueue {
  public:
    void put(HitEvent ev) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(ev));
    }
    std::optional<HitEvent> get_nowait() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return std::nullopt;
        }
        HitEvent ev = std::move(items_.front());
        items_.pop_front();
        return ev;
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::deque<HitEvent> items_;
};

} // namespace tarvelo
