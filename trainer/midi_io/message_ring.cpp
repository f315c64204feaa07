#include "trainer/midi_io/message_ring.h"

#include <bit>

namespace tarvelo {

MessageRing::MessageRing(std::size_t capacity)
    : mask_(std::bit_ceil(capacity < 2 ? std::size_t{2} : capacity) - 1),
      slots_(std::make_unique<ShortMessage[]>(mask_ + 1)) {}

bool MessageRing::push(const ShortMessage& msg) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) > mask_) {
        return false;
    }
    slots_[tail & mask_] = msg;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool MessageRing::empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

const ShortMessage* MessageRing::front() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &slots_[head & mask_];
}

void MessageRing::pop() {
    head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

} // namespace tarvelo
