#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelo {

// A value that one thread replaces now and then while one other thread, which must never wait,
// allocate or free (a MIDI or audio callback), reads it at every message. The reader takes the
// current copy for the span of a Reading; the writer swaps in a fresh copy and frees replaced
// ones only once it has seen the reader outside a Reading, so a copy is never freed under the
// reader and never freed on its thread. Every access to the two atomics is sequentially
// consistent: a writer that sees no Reading after its swap knows any later Reading takes the
// new copy.
template <class T> class Published {
  public:
    explicit Published(T initial) : current_(new T(std::move(initial))) {}
    ~Published() { delete current_.load(); }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    // The reader's hold on the current copy; one Reading at a time, on the reading thread.
    class Reading {
      public:
        explicit Reading(const Published& p) : owner_(p) {
            owner_.reading_.store(true);
            value_ = owner_.current_.load();
        }
        ~Reading() { owner_.reading_.store(false); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        const T& operator*() const { return *value_; }
        const T* operator->() const { return value_; }

      private:
        const Published& owner_;
        const T* value_ = nullptr;
    };

    // Writer thread only.
    void publish(T value) {
        auto fresh = std::make_unique<T>(std::move(value));
        retired_.reserve(retired_.size() + 1);
        retired_.emplace_back(current_.exchange(fresh.release()));
        if (!reading_.load()) {
            retired_.clear();
        }
    }

  private:
    std::atomic<T*> current_;
    mutable std::atomic<bool> reading_{false};
    std::vector<std::unique_ptr<T>> retired_; // replaced copies the reader may still hold
};

} // namespace tarvelo
