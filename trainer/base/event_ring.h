#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarvelo {

// Who hands items over to a ring: any number of threads at once, or one at a time.
enum class Producers { many, one };

// The one kind of ring between threads: a fixed-size first-in first-out queue from
// handing-over threads to one taking thread. Nothing ever locks, waits or allocates, on either
// side, so a real-time thread may stand at either end.
//
// Every slot carries a turn: the slot's position in the sequence of pushes that may fill it
// next, and one more once it is filled. A producer claims the next position (with one
// compare-and-swap where many hand over, a plain store where one does), fills the slot and
// then publishes its turn; the consumer takes a slot whose turn says it is filled and gives it
// back for the position one lap on. A producer stopped between claiming and publishing holds
// back only the items after its own, never another producer.
template <typename T, std::size_t N, Producers P = Producers::many> class EventRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "the capacity is a power of two");

  public:
    static constexpr std::size_t CAPACITY = N;

    EventRing() {
        for (std::size_t i = 0; i < N; ++i) {
            slots_[i].turn.store(i, std::memory_order_relaxed);
        }
    }
    EventRing(const EventRing&) = delete;
    EventRing& operator=(const EventRing&) = delete;

    // Queues one item; false when the ring is full (the item is lost, nothing waits).
    bool push(const T& item) {
        std::size_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[pos & (N - 1)];
            const std::size_t turn = slot.turn.load(std::memory_order_acquire);
            const auto ahead = static_cast<std::intptr_t>(turn - pos);
            if (ahead < 0) {
                return false; // the slot still holds the item of one lap before
            }
            if (ahead > 0) {
                pos = head_.load(std::memory_order_relaxed); // another producer took it
                continue;
            }
            if constexpr (P == Producers::one) {
                head_.store(pos + 1, std::memory_order_relaxed);
                break;
            } else if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                break;
            }
        }
        Slot& slot = slots_[pos & (N - 1)];
        slot.item = item;
        slot.turn.store(pos + 1, std::memory_order_release);
        return true;
    }

    // The taking thread only: the oldest item without taking it; nullptr while none is there.
    const T* front() const {
        const std::size_t pos = tail_.load(std::memory_order_relaxed);
        const Slot& slot = slots_[pos & (N - 1)];
        if (slot.turn.load(std::memory_order_acquire) != pos + 1) {
            return nullptr;
        }
        return &slot.item;
    }
    // The taking thread only: gives the slot of front() back to the producers.
    void drop_front() {
        const std::size_t pos = tail_.load(std::memory_order_relaxed);
        slots_[pos & (N - 1)].turn.store(pos + N, std::memory_order_release);
        tail_.store(pos + 1, std::memory_order_relaxed);
    }
    // The taking thread only: the oldest item, taken off the ring; nothing while none is there.
    std::optional<T> pop() {
        const T* item = front();
        if (item == nullptr) {
            return std::nullopt;
        }
        std::optional<T> taken(*item);
        drop_front();
        return taken;
    }

  private:
    struct Slot {
        std::atomic<std::size_t> turn{0};
        T item{};
    };

    std::array<Slot, N> slots_;
    alignas(64) std::atomic<std::size_t> head_{0}; // the next position to claim
    alignas(64) std::atomic<std::size_t> tail_{0}; // the next position to take; the taker's own
};

} // namespace tarvelo
