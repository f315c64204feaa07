#include <chrono>
#include <cstdint>
#include <mutex>

#include "trainer/app/app.h"
#include "trainer/play/sim_random.h"

namespace tarvelo {

namespace {

constexpr auto SIM_PAUSE = std::chrono::milliseconds(250);

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void App::_on_key_hit(const std::string& text) {
    // A drum key produces exactly one character; Shift and friends produce none, and text of
    // several characters (a compose sequence, say) is no drum key either.
    if (text.size() != 1) {
        return;
    }
    const auto note = key_note(ascii_lower(text[0]));
    if (!note) {
        return;
    }
    evq.put(HitEvent{"hit", *note, clock().now()});
}

void App::_midi_callback(std::span<const std::uint8_t> bytes) {
    // Runs on the port library's thread: it reads the clock and fills the queue, nothing else.
    // A note-on is exactly status 9n and two data bytes; anything else is not a stroke.
    if (bytes.size() != 3 || (bytes[0] & 0xF0) != 0x90 || bytes[1] > 0x7F || bytes[2] > 0x7F ||
        bytes[2] == 0) {
        return;
    }
    evq.put(HitEvent{"hit", bytes[1], clock().now()});
}

void App::_on_sim_toggle() {
    const bool wanted = sim_var.get();
    // Any worker still pausing is woken and joined first, so switching off and on within one
    // pause never leaves two workers striking side by side. The join is quick: the pause is a
    // wait that ends as soon as the flag drops.
    {
        std::lock_guard lock(sim_mutex_);
        sim = false;
    }
    sim_cv_.notify_all();
    if (sim_thread_.joinable()) {
        sim_thread_.join();
    }
    if (!wanted) {
        return;
    }
    {
        std::lock_guard lock(sim_mutex_);
        if (shutting_down_) {
            return;
        }
        sim = true;
    }
    sim_thread_ = std::thread([this] { _sim_loop(); });
}

void App::_sim_loop() {
    std::unique_lock lock(sim_mutex_);
    while (sim && !shutting_down_) {
        evq.put(HitEvent{"hit", random_lane_note(), clock().now()});
        sim_cv_.wait_for(lock, SIM_PAUSE, [this] { return !sim || shutting_down_; });
    }
}

void App::stop_simulator() {
    {
        std::lock_guard lock(sim_mutex_);
        shutting_down_ = true;
        sim = false;
    }
    sim_cv_.notify_all();
    if (sim_thread_.joinable()) {
        sim_thread_.join();
    }
}

} // namespace tarvelo
