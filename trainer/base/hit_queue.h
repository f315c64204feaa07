#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "trainer/base/event_ring.h"

namespace tarvelo {

// One stroke on its way to the judging.
struct HitEvent {
    std::string kind = "hit"; // only "hit" exists; the tick drops other kinds
    int note = 0;             // as it arrived, not folded
    double ts = 0.0;          // clock reading when it came in
    int velocity = 0;         // 1..127 from the kit; 0: the source knows none
};

// The strokes of every source on their way to their one consumer, the frame tick, in the order
// they arrived. Each producing side has a lane of its own: MIDI In's thread (a real-time one)
// one that neither locks nor allocates, the keyboard and the simulator worker one they share.
// A stroke takes a number from one counter as it is put; the tick takes, of the lanes' oldest
// strokes, the one with the lowest number, so the order across lanes is the order of putting.
// (A stroke whose number is taken but not yet in its lane when the tick looks is taken by the
// next tick: a stroke of another lane put in that same instant may go before it, where no
// order of arrival exists anyway; its time stamp, which grades it, is untouched.)
// A lane holds LANE_CAPACITY strokes, some seconds of a frozen event thread; a stroke that
// finds its lane full is lost and counted, and nothing ever waits for room.
class HitQueue {
  public:
    static constexpr std::size_t LANE_CAPACITY = 1024;

    // The keyboard's and the simulator's: any thread but MIDI In's.
    void put(const HitEvent& ev) { put_into(shared_, ev); }
    // MIDI In's thread, one at a time: neither locks nor allocates.
    void put_from_midi_in(const HitEvent& ev) { put_into(midi_in_, ev); }

    // The consumer: the stroke that arrived first of those waiting; nothing when none waits.
    std::optional<HitEvent> get_nowait() {
        const Numbered* shared = shared_.front();
        const Numbered* midi_in = midi_in_.front();
        if (shared == nullptr && midi_in == nullptr) {
            return std::nullopt;
        }
        const bool from_midi_in =
            shared == nullptr || (midi_in != nullptr && midi_in->number < shared->number);
        std::optional<HitEvent> ev((from_midi_in ? midi_in : shared)->ev);
        (from_midi_in ? midi_in_.drop_front() : shared_.drop_front());
        return ev;
    }
    // The consumer: whether no stroke waits.
    bool empty() const { return shared_.front() == nullptr && midi_in_.front() == nullptr; }
    // Strokes lost to a full lane since the last call; any thread.
    std::uint64_t take_dropped() { return dropped_.exchange(0); }

  private:
    struct Numbered {
        std::uint64_t number = 0;
        HitEvent ev;
    };
    template <typename Lane> void put_into(Lane& lane, const HitEvent& ev) {
        if (!lane.push(Numbered{next_.fetch_add(1), ev})) {
            dropped_.fetch_add(1);
        }
    }

    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::uint64_t> dropped_{0};
    EventRing<Numbered, LANE_CAPACITY> shared_;
    EventRing<Numbered, LANE_CAPACITY, Producers::one> midi_in_;
};

} // namespace tarvelo
