#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>

namespace tarvelo {

// A fixed-size queue from any number of handing-over threads to one taking thread (the audio
// thread). The handing-over side queues behind a short lock among its own kind; the taking side
// never locks and never allocates, so the audio thread cannot wait on a thread that was
// preempted while it held a lock.
template <typename T, std::size_t N> class EventRing {
    static_assert((N & (N - 1)) == 0, "the capacity is a power of two");

  public:
    // Queues one item; false when the ring is full (the item is lost).
    bool push(const T& item) {
        std::lock_guard lock(push_mutex_);
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N) {
            return false;
        }
        items_[head & (N - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // The oldest item, taken off the ring; nothing when the ring is empty. One thread only.
    std::optional<T> pop() {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        T item = items_[tail & (N - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return item;
    }

  private:
    std::mutex push_mutex_;
    std::array<T, N> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

} // namespace tarvelo
