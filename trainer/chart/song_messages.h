#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "common/midi/message.h"

namespace tarvelo {

// One channel message of the song with its chart time and its track; 16 bytes.
struct TimedMessage {
    double t = 0.0;
    midi::CompactMessage msg; // delta time 0
    int track = 0;
};

// A song's channel messages in chart order, in about 8.5 bytes a message where TimedMessage
// takes 16: a song holds tens of millions. Each message keeps its compact form, its track and
// the ticks since the message before it; its time is not stored but walked again from the
// start of its run of 32, with the tempo in force, as the walk over the file summed it. Where
// that walk would not give the time to the bit (a tempo change, a tick between the two that
// only moved time, a gap wider than 65,535 ticks, a message added without ticks), the message
// keeps its exact time and tempo as an anchor the walk restarts from. So every message reads
// back exactly the time it was given, whatever it was, at O(32) for one read and O(1) a step
// for an iterator.
//
// Reads like a std::vector<TimedMessage> whose elements are values: operator[], front(),
// back() and the iterators give a TimedMessage by value.
class SongMessages {
  public:
    class const_iterator;
    using iterator = const_iterator;
    using value_type = TimedMessage;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = TimedMessage;
    using const_reference = TimedMessage;

    // Tracks from 0 to 65,534 and the click track's -1 are held.
    static constexpr int MAX_TRACK = 65'534;

    SongMessages() = default;
    SongMessages(std::initializer_list<TimedMessage> messages);
    explicit SongMessages(const std::vector<TimedMessage>& messages);

    // The ticks a quarter note of the walk (as the chart conversion takes it); set before the
    // first message walked. Messages added without ticks need none.
    void set_ticks_per_quarter(std::int64_t tpb);
    std::int64_t ticks_per_quarter() const { return tpb_; }

    // A message at its time as given.
    void push_back(const TimedMessage& m);
    // A message of the walk over a song: `ticks` after the message before it, at `tempo`
    // (microseconds a quarter note) since then. Its time is still the one given.
    void push_walked(const TimedMessage& m, std::int64_t ticks, std::int64_t tempo);
    // The message `from` points at, with the ticks and tempo it was added with.
    void push_from(const const_iterator& from);

    void reserve(std::size_t n);
    void clear();
    void shrink_to_fit();

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    TimedMessage operator[](std::size_t i) const;
    TimedMessage front() const { return (*this)[0]; }
    TimedMessage back() const { return (*this)[size() - 1]; }

    // The index of the first message later than `t`, in a list in time order.
    std::size_t upper_bound(double t) const;

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator iterator_at(std::size_t i) const; // i up to size()

    // The bytes held, for the memory figures.
    std::size_t memory_bytes() const;

  private:
    static constexpr std::size_t RUN = 32;
    static constexpr std::uint16_t NO_TRACK = 0xFFFF; // the click track's -1

    struct Record {
        midi::CompactMessage msg;
        std::uint16_t track;
        std::uint16_t ticks; // since the message before; 0 for an anchor
    };
    static_assert(sizeof(Record) == 8);
    // A message whose time the walk does not give: where the walk restarts.
    struct Anchor {
        std::uint32_t index;
        std::uint32_t tempo;
        double t;
    };
    // The walk's state at the first message of a run, and the first anchor after it.
    struct Run {
        double t;
        std::uint32_t tempo;
        std::uint32_t next_anchor;
    };
    // Where a walk stands: at a message, its time and tempo, and the next anchor to meet.
    struct State {
        double t = 0.0;
        std::uint32_t tempo = 0;
        std::size_t next_anchor = 0;
    };

    explicit SongMessages(std::span<const TimedMessage> messages);

    State state_at(std::size_t i) const;
    void step(State& s, std::size_t i) const; // from message i - 1 to message i
    void add(const TimedMessage& m, std::int64_t ticks, std::uint32_t tempo);
    TimedMessage message(std::size_t i, double t) const;
    static std::uint32_t held_tempo(std::int64_t tempo);

    std::vector<Record> records_;
    std::vector<Anchor> anchors_;
    std::vector<Run> runs_;
    std::int64_t tpb_ = 1;
    double last_t_ = 0.0; // the time and tempo of the last message added
    std::uint32_t last_tempo_ = 0;

    friend class const_iterator;
};

// A random-access iterator that walks the times on as it steps.
class SongMessages::const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = TimedMessage;
    using difference_type = std::ptrdiff_t;
    using reference = TimedMessage;
    // What -> reads through: the message, held while the expression lasts.
    struct Arrow {
        TimedMessage m;
        const TimedMessage* operator->() const { return &m; }
    };
    using pointer = Arrow;

    const_iterator() = default;

    TimedMessage operator*() const { return list_->message(i_, state_.t); }
    Arrow operator->() const { return {**this}; }
    TimedMessage operator[](difference_type n) const { return *(*this + n); }

    // The ticks and tempo the message was added with, for a copy that keeps its form.
    std::int64_t ticks() const { return list_->records_[i_].ticks; }
    std::uint32_t tempo() const { return state_.tempo; }
    std::size_t index() const { return i_; }

    const_iterator& operator++();
    const_iterator operator++(int) {
        const_iterator old = *this;
        ++*this;
        return old;
    }
    const_iterator& operator--() { return *this -= 1; }
    const_iterator operator--(int) {
        const_iterator old = *this;
        --*this;
        return old;
    }
    const_iterator& operator+=(difference_type n);
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
        return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
        return a.i_ <=> b.i_;
    }

  private:
    friend class SongMessages;
    const_iterator(const SongMessages* list, std::size_t i);

    const SongMessages* list_ = nullptr;
    std::size_t i_ = 0;
    State state_; // valid where i_ < size
};

} // namespace tarvelo
