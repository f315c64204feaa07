#pragma once

#include <atomic>
#include <type_traits>

namespace tarvelo {

// The latest value from one writer thread to one reader thread, without locks and without
// waiting on either side: three slots, of which the writer owns one, the reader one, and the
// third is passed between them. A value the reader has not taken is replaced by a newer one.
template <typename T> class Mailbox {
    static_assert(std::is_trivially_copyable_v<T>, "values cross threads by copy");

  public:
    // Writer.
    void put(const T& value) {
        slots_[back_] = value;
        const unsigned old = middle_.exchange(back_ | FRESH, std::memory_order_acq_rel);
        back_ = old & INDEX;
    }
    // Reader: true and the newest value when one came since the last take.
    bool take(T& value) {
        if ((middle_.load(std::memory_order_relaxed) & FRESH) == 0) {
            return false;
        }
        const unsigned old = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & INDEX;
        value = slots_[front_];
        return true;
    }

  private:
    static constexpr unsigned INDEX = 3;
    static constexpr unsigned FRESH = 4;
    T slots_[3]{};
    unsigned back_ = 0;               // the writer's slot
    std::atomic<unsigned> middle_{1}; // the slot in passing, with FRESH while it holds news
    unsigned front_ = 2;              // the reader's slot
};

} // namespace tarvelo
