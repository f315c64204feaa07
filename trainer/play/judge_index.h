#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {

// Per-lane index over the note times of one chart, restricted to the drum tracks. It answers
// "the nearest open note of this lane", with the same choice as walking every event in chart
// order (smallest |cur - t|, the first in chart order among equals), in logarithmic time. Notes
// judged through take() leave the index; notes found judged otherwise are dropped on sight.
class LaneNoteIndex {
  public:
    struct Found {
        std::size_t event = 0; // index into chart.events
        double d = 0.0;        // |cur - t|
        int lane = 0;
        std::uint32_t pos = 0; // position in the lane
    };

    // Only the notes of the drum tracks take part, and, where a span is given, only those with
    // span.from <= t < span.to.
    LaneNoteIndex(const MidiChart& chart, const std::set<int>& drum_tracks,
                  std::optional<TimeSpan> span = std::nullopt);

    // Whether the index still describes this chart, these drum tracks and this span.
    bool built_for(const MidiChart& chart, const std::set<int>& drum_tracks,
                   const std::optional<TimeSpan>& span) const;

    // The nearest open note of the lane at play position cur; nothing when the lane has no open
    // note. Throws StaleIndex when the chart was replaced in place under the index.
    std::optional<Found> nearest_open(const std::vector<NoteEvent>& events, int lane, double cur);

    // The found note is judged now: it leaves the index.
    void take(const Found& found) { lanes_[static_cast<std::size_t>(found.lane)].open.close(found.pos); }

    struct StaleIndex {};

  private:
    // The open positions of a lane, a bit each, with a summary bit for every word of bits below
    // it up to one word: the first open position after a run of judged ones, however long a
    // replay has made it, is found in a few word steps. An eighth of a byte a note.
    class OpenSet {
      public:
        void open_all(std::uint32_t n);
        void close(std::uint32_t pos);
        // The first open position at or after pos; n where there is none.
        std::uint32_t at_or_after(std::uint32_t pos) const;
        // The last open position at or before pos; nothing where there is none.
        std::optional<std::uint32_t> at_or_before(std::uint32_t pos) const;

      private:
        std::uint32_t size_ = 0;
        std::vector<std::vector<std::uint64_t>> levels_; // [0]: a bit a position
    };

    // A lane's notes by time; their times are read from the chart, not copied.
    struct Lane {
        std::vector<std::uint32_t> events; // event index per position, ascending in time
        OpenSet open;
    };

    static double time_at(const std::vector<NoteEvent>& events, const Lane& lane,
                          std::uint32_t pos) {
        return events[lane.events[pos]].t;
    }
    // First truly open position at or after pos (n for none), last at or before pos.
    std::uint32_t open_at_or_after(const std::vector<NoteEvent>& events, int lane,
                                   std::uint32_t pos);
    std::optional<std::uint32_t> open_at_or_before(const std::vector<NoteEvent>& events, int lane,
                                                   std::uint32_t pos);
    bool usable(const std::vector<NoteEvent>& events, int lane, std::uint32_t pos);
    // Throws StaleIndex where the chart no longer holds the indexed notes in their order.
    void check(const std::vector<NoteEvent>& events, int lane, std::uint32_t pos) const;

    const NoteEvent* data_ = nullptr;
    std::size_t size_ = 0;
    std::set<int> drum_tracks_;
    std::optional<TimeSpan> span_;
    std::array<Lane, LANE_ORDER.size()> lanes_;
};

} // namespace tarvelo
