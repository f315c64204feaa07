/*
 * Keeps a song's timed messages in small records that hold ticks instead of a time in seconds. A
 * message whose time follows exactly from its predecessor is "walked", and its time is summed up
 * again on reading; the others get an anchor with their own time and tempo. At every RUN-th
 * message a Run stores the state reached, so that indexing, searching and iterators start there
 * instead of at the front. add writes the three lists together, and step is its counterpart for
 * reading.
 */
#include "trainer/chart/song_messages.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

#include "trainer/chart/chart.h"

namespace tarvelo {

SongMessages::SongMessages(std::initializer_list<TimedMessage> messages)
    : SongMessages(std::span<const TimedMessage>(messages.begin(), messages.size())) {}

SongMessages::SongMessages(const std::vector<TimedMessage>& messages)
    : SongMessages(std::span<const TimedMessage>(messages)) {}

SongMessages::SongMessages(std::span<const TimedMessage> messages) {
    reserve(messages.size());
    for (const TimedMessage& m : messages) {
        push_back(m);
    }
}

// Needed before messages are added: add tests walked times with this value and step repeats the
// sum with it, so a later change would shift them. clear leaves it as it is.
void SongMessages::set_ticks_per_quarter(std::int64_t tpb) {
    tpb_ = tpb;
}

std::uint32_t SongMessages::held_tempo(std::int64_t tempo) {
    // A tempo beyond the held range is walked as 0, which moves no time: each message that
    // moves on from there becomes an anchor.
    return tempo >= 0 && tempo <= std::numeric_limits<std::uint32_t>::max()
               ? static_cast<std::uint32_t>(tempo)
               : 0;
}

// Without ticks and tempo the message gets an anchor, unless it falls on the same time as a
// predecessor that also has tempo 0.
void SongMessages::push_back(const TimedMessage& m) {
    add(m, 0, 0);
}

void SongMessages::push_walked(const TimedMessage& m, std::int64_t ticks, std::int64_t tempo) {
    add(m, ticks, held_tempo(tempo));
}

void SongMessages::push_from(const const_iterator& from) {
    add(*from, from.ticks(), from.tempo());
}

void SongMessages::add(const TimedMessage& m, std::int64_t ticks, std::uint32_t tempo) {
    const std::size_t i = records_.size();
    if (i > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many song messages");
    }
    // The first message has nothing to walk from, a new tempo must be stored, and a record has 16
    // bits for ticks: 65535 can be walked, 65536 needs an anchor.
    bool walked = i > 0 && tempo == last_tempo_ && ticks >= 0 &&
                  ticks <= std::numeric_limits<std::uint16_t>::max();
    if (walked) {
        const double t = last_t_ + MidiChart::_ticks_to_seconds(ticks, tempo, tpb_);
        // Compares bits, not nearness, so that step rebuilds the very same double and no rounding
        // error builds up along a run.
        walked = std::bit_cast<std::uint64_t>(t) == std::bit_cast<std::uint64_t>(m.t);
    }
    // A track outside 0 to MAX_TRACK is not kept as such; message gives it back as -1.
    const std::uint16_t track =
        m.track >= 0 && m.track <= MAX_TRACK ? static_cast<std::uint16_t>(m.track) : NO_TRACK;
    records_.push_back({m.msg, track, walked ? static_cast<std::uint16_t>(ticks) : std::uint16_t{0}});
    if (!walked) {
        anchors_.push_back({static_cast<std::uint32_t>(i), tempo, m.t});
    }
    last_t_ = m.t;
    last_tempo_ = tempo;
    // Must follow the anchor's push: the count is then the index of the first anchor after this
    // message. Message 0 has an anchor, so the first run's next_anchor is 1.
    if (i % RUN == 0) {
        runs_.push_back({m.t, tempo, static_cast<std::uint32_t>(anchors_.size())});
    }
}

void SongMessages::reserve(std::size_t n) {
    records_.reserve(n);
    runs_.reserve(n / RUN + 1);
}

void SongMessages::clear() {
    records_.clear();
    anchors_.clear();
    runs_.clear();
    last_t_ = 0.0;
    last_tempo_ = 0;
}

void SongMessages::shrink_to_fit() {
    records_.shrink_to_fit();
    anchors_.shrink_to_fit();
    runs_.shrink_to_fit();
}

std::size_t SongMessages::memory_bytes() const {
    return records_.capacity() * sizeof(Record) + anchors_.capacity() * sizeof(Anchor) +
           runs_.capacity() * sizeof(Run);
}

// Moves a state from message i - 1 to message i; skipping a message would lose its ticks or leave
// next_anchor behind.
void SongMessages::step(State& s, std::size_t i) const {
    if (s.next_anchor < anchors_.size() && anchors_[s.next_anchor].index == i) {
        const Anchor& a = anchors_[s.next_anchor++];
        s.t = a.t;
        s.tempo = a.tempo;
        return;
    }
    s.t += MidiChart::_ticks_to_seconds(records_[i].ticks, s.tempo, tpb_);
}

// Needs i below size(). Walks at most RUN - 1 steps from the start of the run.
SongMessages::State SongMessages::state_at(std::size_t i) const {
    const std::size_t run = i / RUN;
    const Run& r = runs_[run];
    State s{r.t, r.tempo, r.next_anchor};
    for (std::size_t k = run * RUN + 1; k <= i; ++k) {
        step(s, k);
    }
    return s;
}

TimedMessage SongMessages::message(std::size_t i, double t) const {
    const Record& r = records_[i];
    return {t, r.msg, r.track == NO_TRACK ? -1 : int{r.track}};
}

TimedMessage SongMessages::operator[](std::size_t i) const {
    return message(i, state_at(i).t);
}

// Gives the index of the first message later than t, or size() if there is none; the times must
// not decrease.
std::size_t SongMessages::upper_bound(double t) const {
    // The runs' first times are held: the search walks one run only.
    const auto later = std::upper_bound(runs_.begin(), runs_.end(), t,
                                        [](double v, const Run& r) { return v < r.t; });
    if (later == runs_.begin()) {
        return 0;
    }
    const auto run = static_cast<std::size_t>(later - runs_.begin()) - 1;
    const std::size_t end = std::min(size(), (run + 1) * RUN);
    std::size_t k = run * RUN;
    State s{runs_[run].t, runs_[run].tempo, runs_[run].next_anchor};
    // If the whole run is no later than t, k stops at end, which is the next run's first message,
    // already known to be later, or size().
    while (s.t <= t && ++k < end) {
        step(s, k);
    }
    return k;
}

SongMessages::const_iterator SongMessages::begin() const {
    return {this, 0};
}

SongMessages::const_iterator SongMessages::iterator_at(std::size_t i) const {
    return {this, i};
}

SongMessages::const_iterator SongMessages::end() const {
    return {this, size()};
}

SongMessages::const_iterator::const_iterator(const SongMessages* list, std::size_t i)
    : list_(list), i_(i) {
    if (i_ < list_->size()) {
        state_ = list_->state_at(i_);
    }
}

SongMessages::const_iterator& SongMessages::const_iterator::operator++() {
    ++i_;
    if (i_ < list_->size()) {
        if (i_ % RUN == 0) {
            const Run& r = list_->runs_[i_ / RUN];
            state_ = {r.t, r.tempo, r.next_anchor};
        } else {
            list_->step(state_, i_);
        }
    }
    return *this;
}

// Works out the state anew from the run's start, so a jump may go either way; at the end the state
// is left alone, as there is no message to read.
SongMessages::const_iterator& SongMessages::const_iterator::operator+=(difference_type n) {
    i_ = static_cast<std::size_t>(static_cast<difference_type>(i_) + n);
    if (i_ < list_->size()) {
        state_ = list_->state_at(i_);
    }
    return *this;
}

} // namespace tarvelo
