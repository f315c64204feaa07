#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tarvelo {

// One short MIDI message (a channel message: one to three bytes), kept without allocation.
struct ShortMessage {
    std::uint8_t size = 0;
    std::array<std::uint8_t, 3> bytes{};

    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// A first-in first-out queue of short messages between one producer thread and one consumer
// thread, without locks: the sending side fills it and the JACK cycle empties it, and neither
// ever waits for the other. Each index is written by one side only and published with release
// ordering, so a message is complete before the other side can see it.
class MessageRing {
  public:
    // capacity: the number of messages it holds, rounded up to a power of two.
    explicit MessageRing(std::size_t capacity);

    // Producer side. False when the queue is full; nothing is written then.
    bool push(const ShortMessage& msg);
    // Either side: whether every message pushed so far has been taken.
    bool empty() const;
    // Consumer side: the oldest message without taking it; nullptr when empty.
    const ShortMessage* front() const;
    // Consumer side: takes the oldest message (after front() gave one).
    void pop();

  private:
    std::size_t mask_;
    std::unique_ptr<ShortMessage[]> slots_;
    std::atomic<std::size_t> head_{0}; // next slot to read; written by the consumer only
    std::atomic<std::size_t> tail_{0}; // next slot to write; written by the producer only
};

} // namespace tarvelo
