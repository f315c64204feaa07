#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "trainer/base/clock.h"
#include "trainer/base/hit_queue.h"

namespace tarvelo {

// The drum note a key press plays: the characters it produces, upper or lower case, when they
// are exactly one drum key; nothing for Shift and the like or for a compose sequence.
std::optional<int> note_for_key_text(const std::string& text);

// The note of a stroke from the drum kit: only a well-formed note-on (status 9n and two data
// bytes) with a velocity above 0 is one.
std::optional<int> note_of_kit_message(std::span<const std::uint8_t> bytes);

// The simulator: a worker that strikes a random lane about four times a second while it runs.
// At most one worker ever strikes: switching it on or off first wakes and joins the one that
// runs, so a switch never waits out a pause.
class Simulator {
  public:
    Simulator(HitQueue& queue, const Clock& clock) : queue_(queue), clock_(clock) {}
    ~Simulator() { shut_down(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Whether the worker runs; written here on the event thread, read by the worker.
    std::atomic<bool> running{false};

    void set(bool wanted);
    // Ends the worker for good; later switch-ons start none.
    void shut_down();

  private:
    void loop();

    HitQueue& queue_;
    const Clock& clock_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool shutting_down_ = false;
};

} // namespace tarvelo
