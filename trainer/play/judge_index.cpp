#include "trainer/play/judge_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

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
        lanes_[l].times.reserve(counts[l]);
        lanes_[l].events.reserve(counts[l]);
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& ev = events[i];
        if (!indexed(ev)) {
            continue;
        }
        Lane& lane = lanes_[static_cast<std::size_t>(ev.lane)];
        lane.times.push_back(ev.t);
        lane.events.push_back(static_cast<std::uint32_t>(i));
    }
    for (Lane& lane : lanes_) {
        const auto n = static_cast<std::uint32_t>(lane.times.size());
        // Charts come in chart order, so this sort is only for hand-made event lists.
        if (!std::is_sorted(lane.times.begin(), lane.times.end())) {
            std::vector<std::uint32_t> order(n);
            std::iota(order.begin(), order.end(), 0u);
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return lane.times[a] < lane.times[b];
            });
            Lane sorted;
            for (std::uint32_t k : order) {
                sorted.times.push_back(lane.times[k]);
                sorted.events.push_back(lane.events[k]);
            }
            lane.times = std::move(sorted.times);
            lane.events = std::move(sorted.events);
        }
        lane.next_.resize(n + 1);
        lane.prev_.resize(n + 1);
        std::iota(lane.next_.begin(), lane.next_.end(), 0u);
        std::iota(lane.prev_.begin(), lane.prev_.end(), 0u);
        for (std::uint32_t p = 0; p < n; ++p) {
            if (events[lane.events[p]].judged) {
                remove(lane, p);
            }
        }
    }
}

bool LaneNoteIndex::built_for(const MidiChart& chart, const std::set<int>& drum_tracks,
                              const std::optional<TimeSpan>& span) const {
    return chart.events.data() == data_ && chart.events.size() == size_ &&
           drum_tracks == drum_tracks_ && span == span_;
}

void LaneNoteIndex::remove(Lane& lane, std::uint32_t pos) {
    lane.next_[pos] = pos + 1;
    lane.prev_[pos + 1] = pos;
}

std::uint32_t LaneNoteIndex::find_next(Lane& lane, std::uint32_t pos) {
    auto& next = lane.next_;
    while (next[pos] != pos) {
        next[pos] = next[next[pos]]; // path halving
        pos = next[pos];
    }
    return pos;
}

std::uint32_t LaneNoteIndex::find_prev_shifted(Lane& lane, std::uint32_t shifted) {
    auto& prev = lane.prev_;
    while (prev[shifted] != shifted) {
        prev[shifted] = prev[prev[shifted]];
        shifted = prev[shifted];
    }
    return shifted;
}

bool LaneNoteIndex::usable(const std::vector<NoteEvent>& events, int lane, std::uint32_t pos) {
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const std::uint32_t ev = l.events[pos];
    // A chart swapped in place (same buffer, same size) shows itself through a note that no
    // longer matches what was indexed.
    if (ev >= events.size() || events[ev].lane != lane || !(events[ev].t == l.times[pos])) {
        throw StaleIndex{};
    }
    if (events[ev].judged) {
        remove(l, pos);
        return false;
    }
    return true;
}

std::uint32_t LaneNoteIndex::open_at_or_after(const std::vector<NoteEvent>& events, int lane,
                                              std::uint32_t pos) {
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const auto n = static_cast<std::uint32_t>(l.times.size());
    for (;;) {
        pos = find_next(l, pos);
        if (pos == n || usable(events, lane, pos)) {
            return pos;
        }
    }
}

std::optional<std::uint32_t> LaneNoteIndex::open_at_or_before(const std::vector<NoteEvent>& events,
                                                              int lane, std::uint32_t pos) {
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    for (;;) {
        const std::uint32_t shifted = find_prev_shifted(l, pos + 1);
        if (shifted == 0) {
            return std::nullopt;
        }
        pos = shifted - 1;
        if (usable(events, lane, pos)) {
            return pos;
        }
    }
}

std::optional<LaneNoteIndex::Found>
LaneNoteIndex::nearest_open(const std::vector<NoteEvent>& events, int lane, double cur) {
    if (lane < 0 || lane >= static_cast<int>(lanes_.size()) || std::isnan(cur)) {
        return std::nullopt;
    }
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    const auto n = static_cast<std::uint32_t>(l.times.size());
    const auto at = static_cast<std::uint32_t>(
        std::lower_bound(l.times.begin(), l.times.end(), cur) - l.times.begin());

    std::optional<Found> best;
    auto consider = [&](std::uint32_t pos) {
        const double d = std::abs(cur - l.times[pos]);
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
            const double d = std::abs(cur - l.times[*left]);
            auto further = [&](double t) { return std::abs(cur - t) > d; };
            std::uint32_t first_equal = *left;
            if (first_equal > 0 && !further(l.times[first_equal - 1])) {
                first_equal = static_cast<std::uint32_t>(
                    std::partition_point(l.times.begin(), l.times.begin() + first_equal, further) -
                    l.times.begin());
            }
            consider(open_at_or_after(events, lane, first_equal));
        }
    }
    return best;
}

} // namespace tarvelo
