/*
 * Keeps one port name per side, empty while nothing is offered, and stores one and reads the other
 * under a single lock, so of two racing offers exactly the later gets the other's name.
 */
#include "trainer/midi_io/jack_order.h"

namespace tarvelo {

namespace {

std::optional<std::string> offered(const std::string& port) {
    return port.empty() ? std::nullopt : std::optional<std::string>(port);
}

} // namespace

std::optional<std::string> JackOrder::offer_first(const std::string& port) {
    std::lock_guard lock(mutex_);
    first_ = port;
    return offered(then_);
}

std::optional<std::string> JackOrder::offer_then(const std::string& port) {
    std::lock_guard lock(mutex_);
    then_ = port;
    return offered(first_);
}

void JackOrder::withdraw_first() {
    std::lock_guard lock(mutex_);
    first_.clear();
}

void JackOrder::withdraw_then() {
    std::lock_guard lock(mutex_);
    then_.clear();
}

bool JackOrder::is_own(const std::string& port) const {
    std::lock_guard lock(mutex_);
    // Without the empty test, an empty name would match a side that has not offered.
    return !port.empty() && (port == first_ || port == then_);
}

} // namespace tarvelo
