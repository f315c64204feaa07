#include "trainer/midi_io/stroke_sources.h"

#include <chrono>

#include "common/text.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/play/sim_random.h"

namespace tarvelo {

namespace {

constexpr auto SIM_PAUSE = std::chrono::milliseconds(250);

} // namespace

std::optional<int> note_for_key_text(const std::string& text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    return key_note(ascii_lower(text[0]));
}

std::optional<int> note_of_kit_message(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 3 || (bytes[0] & 0xF0) != 0x90 || bytes[1] > 0x7F || bytes[2] > 0x7F ||
        bytes[2] == 0) {
        return std::nullopt;
    }
    return bytes[1];
}

void KeyboardSource::_on_key_hit(const std::string& text) {
    if (const auto note = note_for_key_text(text)) {
        strike(*note);
    }
}

void KitSource::open(MidiPorts& ports, const std::string& port_name) {
    close_quietly();
    // A message's own time is a reading of the steady clock: of use only to a trainer that
    // runs on that clock (tests that move a clock by hand stamp on arrival).
    if (dynamic_cast<const SteadyClock*>(&clock()) != nullptr) {
        in_port_ =
            ports.open_timed_input(port_name, [this](std::span<const std::uint8_t> bytes,
                                                     double ts) { _timed_callback(bytes, ts); });
    }
    timed_ = in_port_ != nullptr;
    if (!timed_) {
        in_port_ = ports.open_input(
            port_name, [this](std::span<const std::uint8_t> bytes) { _midi_callback(bytes); });
    }
}

void KitSource::close_quietly() {
    tarvelo::close_quietly(in_port_);
}

void KitSource::_midi_callback(std::span<const std::uint8_t> bytes) {
    _timed_callback(bytes, clock().now());
}

void KitSource::_timed_callback(std::span<const std::uint8_t> bytes, double ts) {
    if (monitor) {
        monitor(bytes, ts);
    }
    if (const auto stroke = processor.process(bytes, ts)) {
        strike(*stroke);
    }
}

void Simulator::set(bool wanted) {
    {
        std::lock_guard lock(mutex_);
        running = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (!wanted) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (shutting_down_) {
            return;
        }
        running = true;
    }
    thread_ = std::thread([this] { _sim_loop(); });
}

void Simulator::shut_down() {
    {
        std::lock_guard lock(mutex_);
        shutting_down_ = true;
    }
    set(false);
}

void Simulator::_sim_loop() {
    std::unique_lock lock(mutex_);
    while (running && !shutting_down_) {
        strike(random_lane_note());
        // The pause ends as soon as the worker is switched off.
        wake_.wait_for(lock, SIM_PAUSE, [this] { return !running || shutting_down_; });
    }
}

} // namespace tarvelo
