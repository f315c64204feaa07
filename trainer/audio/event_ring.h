#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>

namespace tarvelo {

// Who hands items over to a ring: any number of threads, or one at a time (a real-time thread,
// which must not take a lock).
enum class Producers { many, one };

// A fixed-size queue from handing-over threads to one taking thread (the audio thread). Where
// many hand over, they queue behind a short lock among their own kind; where one does, at a
// time, nothing locks. The taking side never locks and never allocates, so the audio thread
// cannot wait on a thread that was preempted while it held a lock.
template <typename T, std::size_t N, Producers P = Producers::many> class EventRing {
    static_assert((N & (N - 1)) == 0, "the capacity is a power of two");

  public:
    // Queues one item; false when the ring is full (the item is lost).
    bool push(const T& item) {
        if constexpr (P == Producers::many) {
            std::lock_guard lock(push_mutex_);
            return push_alone(item);
        } else {
            return push_alone(item);
        }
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
    bool push_alone(const T& item) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N) {
            return false;
        }
        items_[head & (N - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    std::mutex push_mutex_;
    std::array<T, N> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

} // namespace tarvelo
