#include "trainer/play/judge_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>

#include "trainer/chart/drum_tracks.h"

namespace tarvelo {

LaneNoteIndex::LaneNoteIndex(const MidiChart& chart, const std::set<int>& drum_tracks,
                             std::optional<TimeSpan> span)
    : data_(chart.events.data()), size_(chart.events.size()), drum_tracks_(drum_tracks),
      span_(span) {
    const std::vector<NoteEvent>& events = chart.events;
    // A note without a valid lane or time can never be the nearest one.
    auto indexed = [&](const NoteEvent& ev) {
        return DrumTrackFilter(drum_tracks, chart).takes_part(ev) &&
               (!span_ || span_->contains(ev.t)) && ev.lane >= 0 &&
               ev.lane < static_cast<int>(lanes_.size()) && !std::isnan(ev.t);
    };
    // Counted first, so that a song of millions of notes fills its lanes without regrowing them.
    std::array<std::size_t, LANE_ORDER.size()> counts{};
    for (const NoteEvent& ev : events) {
        if (indexed(ev)) {
            ++counts[static_cast<std::size_t>(ev.lane)];
        }
    }
    for (std::size_t l = 0; l < lanes_.size(); ++l) {
        lanes_[l].events.reserve(counts[l]);
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& ev = events[i];
        if (indexed(ev)) {
            lanes_[static_cast<std::size_t>(ev.lane)].events.push_back(static_cast<std::uint32_t>(i));
        }
    }
    for (Lane& lane : lanes_) {
        // Charts come in chart order, so this sort is only for hand-made event lists.
        auto earlier = [&](std::uint32_t a, std::uint32_t b) { return events[a].t < events[b].t; };
        if (!std::is_sorted(lane.events.begin(), lane.events.end(), earlier)) {
            std::stable_sort(lane.events.begin(), lane.events.end(), earlier);
        }
        const auto n = static_cast<std::uint32_t>(lane.events.size());
        lane.open.open_all(n);
        for (std::uint32_t p = 0; p < n; ++p) {
            if (events[lane.events[p]].judged) {
                lane.open.close(p);
            }
        }
    }
}

bool LaneNoteIndex::built_for(const MidiChart& chart, const std::set<int>& drum_tracks,
                              const std::optional<TimeSpan>& span) const {
    return chart.events.data() == data_ && chart.events.size() == size_ &&
           drum_tracks == drum_tracks_ && span == span_;
}

namespace {

constexpr std::uint32_t WORD_BITS = 64;

std::size_t words_for(std::size_t bits) {
    return (bits + WORD_BITS - 1) / WORD_BITS;
}

} // namespace

void LaneNoteIndex::OpenSet::open_all(std::uint32_t n) {
    size_ = n;
    levels_.clear();
    std::size_t bits = n;
    do {
        std::vector<std::uint64_t>& level = levels_.emplace_back(words_for(bits), ~std::uint64_t{0});
        if (const std::size_t tail = bits % WORD_BITS; tail != 0) {
            level.back() = (std::uint64_t{1} << tail) - 1;
        }
        bits = level.size();
    } while (bits > 1);
}

void LaneNoteIndex::OpenSet::close(std::uint32_t pos) {
    std::size_t at = pos;
    for (std::vector<std::uint64_t>& level : levels_) {
        std::uint64_t& word = level[at / WORD_BITS];
        word &= ~(std::uint64_t{1} << (at % WORD_BITS));
        if (word != 0) {
            return;
        }
        at /= WORD_BITS; // the word is empty: so is its bit in the level above
    }
}

std::uint32_t LaneNoteIndex::OpenSet::at_or_after(std::uint32_t pos) const {
    // Up: the first level whose word holds a set bit at or after the position's own.
    std::size_t at = pos;
    std::size_t level = 0;
    for (;; ++level) {
        if (level == levels_.size()) {
            return size_;
        }
        const std::vector<std::uint64_t>& words = levels_[level];
        if (at / WORD_BITS >= words.size()) {
            return size_;
        }
        const std::uint64_t bits = words[at / WORD_BITS] & (~std::uint64_t{0} << (at % WORD_BITS));
        if (bits != 0) {
            at = at / WORD_BITS * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
            break;
        }
        at = at / WORD_BITS + 1; // the next word, one level up
    }
    // Down: the lowest set bit of each word on the way.
    while (level-- > 0) {
        at = at * WORD_BITS + static_cast<std::size_t>(std::countr_zero(levels_[level][at]));
    }
    return static_cast<std::uint32_t>(at);
}

std::optional<std::uint32_t> LaneNoteIndex::OpenSet::at_or_before(std::uint32_t pos) const {
    if (size_ == 0) {
        return std::nullopt;
    }
    std::size_t at = std::min(pos, size_ - 1);
    std::size_t level = 0;
    for (;; ++level) {
        if (level == levels_.size()) {
            return std::nullopt;
        }
        const unsigned shift = WORD_BITS - 1 - static_cast<unsigned>(at % WORD_BITS);
        const std::uint64_t bits = levels_[level][at / WORD_BITS] & (~std::uint64_t{0} >> shift);
        if (bits != 0) {
            at = at / WORD_BITS * WORD_BITS + WORD_BITS - 1 -
                 static_cast<std::size_t>(std::countl_zero(bits));
            break;
        }
        if (at < WORD_BITS) {
            return std::nullopt;
        }
        at = at / WORD_BITS - 1; // the word before, one level up
    }
    while (level-- > 0) {
        at = at * WORD_BITS + WORD_BITS - 1 -
             static_cast<std::size_t>(std::countl_zero(levels_[level][at]));
    }
    return static_cast<std::uint32_t>(at);
}

void LaneNoteIndex::check(const std::vector<NoteEvent>& events, int lane, std::uint32_t pos) const {
    const Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const std::uint32_t ev = l.events[pos];
    // A chart swapped in place (same buffer, same size) shows itself through a note that no
    // longer stands on its lane, or no longer between its indexed neighbours in time.
    auto in_order = [&](std::uint32_t a, std::uint32_t b) {
        return time_at(events, l, a) <= time_at(events, l, b);
    };
    if (ev >= events.size() || events[ev].lane != lane || std::isnan(events[ev].t) ||
        (pos > 0 && !in_order(pos - 1, pos)) ||
        (pos + 1 < l.events.size() && !in_order(pos, pos + 1))) {
        throw StaleIndex{};
    }
}

bool LaneNoteIndex::usable(const std::vector<NoteEvent>& events, int lane, std::uint32_t pos) {
    check(events, lane, pos);
    if (events[lanes_[static_cast<std::size_t>(lane)].events[pos]].judged) {
        lanes_[static_cast<std::size_t>(lane)].open.close(pos);
        return false;
    }
    return true;
}

std::uint32_t LaneNoteIndex::open_at_or_after(const std::vector<NoteEvent>& events, int lane,
                                              std::uint32_t pos) {
    const Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const auto n = static_cast<std::uint32_t>(l.events.size());
    for (;;) {
        pos = l.open.at_or_after(pos);
        if (pos == n || usable(events, lane, pos)) {
            return pos;
        }
    }
}

std::optional<std::uint32_t> LaneNoteIndex::open_at_or_before(const std::vector<NoteEvent>& events,
                                                              int lane, std::uint32_t pos) {
    const Lane& l = lanes_[static_cast<std::size_t>(lane)];
    for (;;) {
        const auto found = l.open.at_or_before(pos);
        if (!found || usable(events, lane, *found)) {
            return found;
        }
        if (*found == 0) {
            return std::nullopt;
        }
        pos = *found - 1;
    }
}

std::optional<LaneNoteIndex::Found>
LaneNoteIndex::nearest_open(const std::vector<NoteEvent>& events, int lane, double cur) {
    if (lane < 0 || lane >= static_cast<int>(lanes_.size()) || std::isnan(cur)) {
        return std::nullopt;
    }
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const auto n = static_cast<std::uint32_t>(l.events.size());
    auto before_cur = [&](std::uint32_t ev) { return events[ev].t < cur; };
    const auto at = static_cast<std::uint32_t>(
        std::partition_point(l.events.begin(), l.events.end(), before_cur) - l.events.begin());

    std::optional<Found> best;
    auto consider = [&](std::uint32_t pos) {
        const double d = std::abs(cur - time_at(events, l, pos));
        const std::size_t ev = l.events[pos];
        if (!best || d < best->d || (d == best->d && ev < best->event)) {
            best = Found{ev, d, lane, pos};
        }
    };

    // At or after cur the error grows with the position, so the first open note is the
    // nearest, and among equal times the first in chart order.
    if (const std::uint32_t right = open_at_or_after(events, lane, at); right < n) {
        consider(right);
    }
    // Before cur the error shrinks with the position. Rounding can give several earlier notes
    // the same error; of those the chart order wants the earliest, so step back to the first
    // position with that error and take the first open note from there.
    if (at > 0) {
        if (const auto left = open_at_or_before(events, lane, at - 1)) {
            const double d = std::abs(cur - time_at(events, l, *left));
            auto further = [&](std::uint32_t ev) { return std::abs(cur - events[ev].t) > d; };
            std::uint32_t first_equal = *left;
            if (first_equal > 0 && !further(l.events[first_equal - 1])) {
                first_equal = static_cast<std::uint32_t>(
                    std::partition_point(l.events.begin(), l.events.begin() + first_equal,
                                         further) -
                    l.events.begin());
            }
            consider(open_at_or_after(events, lane, first_equal));
        }
    }
    return best;
}

} // namespace tarvelo
