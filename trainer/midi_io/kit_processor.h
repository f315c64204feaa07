#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "trainer/base/published.h"
#include "trainer/kit/kit_map.h"
#include "trainer/kit/kit_pedal.h"

namespace tarvelo {

// A hi-hat note this soon after the pedal's own note is the module's stomp artefact.
inline constexpr double STOMP_WINDOW_S = 0.005;

// A stroke to queue for the judging: the lane note it is judged on, when and how hard.
struct KitStroke {
    int note = 0;
    double ts = 0.0;
    int velocity = 0;
    friend bool operator==(const KitStroke&, const KitStroke&) = default;
};

// The note a learning lane took from the kit.
struct LearnedNote {
    int lane = NO_LANE;
    int note = 0;
    friend bool operator==(const LearnedNote&, const LearnedNote&) = default;
};

// The last the kit sent, for the Kit window's live line.
struct KitLiveLine {
    std::uint32_t count = 0; // note-ons so far: a rise by one is one new strike
    std::optional<int> note; // the last note-on and its velocity
    int velocity = 0;
    std::optional<int> pedal; // the last controller 4 value
    friend bool operator==(const KitLiveLine&, const KitLiveLine&) = default;
};

// Reads the drum kit's messages as strokes through the kit map. Every message from MIDI In
// goes through process(), on the port's thread: a note-on becomes a stroke on its lane or is
// dropped (no lane, under the lane's velocity floor, within its retrigger guard, a stomp
// artefact), and controller 4 keeps the hi-hat pedal's position, which decides between the
// closed and the open hi-hat lane once the kit has sent it at all. process() neither waits nor
// allocates. The event thread hands over a new map, opens and closes the Kit window and starts
// learning through the other calls; results come back to it through atomics it polls.
class KitProcessor {
  public:
    explicit KitProcessor(const KitMap& kit = KitMap());
    KitProcessor(const KitProcessor&) = delete;
    KitProcessor& operator=(const KitProcessor&) = delete;

    // The reading thread: one message (its bytes and its time in clock seconds). Called from
    // one thread at a time.
    std::optional<KitStroke> process(std::span<const std::uint8_t> bytes, double ts);

    // The event thread.
    void set_kit(const KitMap& kit) { kit_.publish(kit); }
    // While the Kit window is open strokes are read and shown but none is queued.
    void set_window_open(bool open) { window_open_.store(open); }
    // The next note-on goes to the lane (nothing else happens with it); NO_LANE stops.
    void learn_lane(int lane);
    std::optional<LearnedNote> take_learned_note();
    // Watches the pedal being pressed fully and let up (see PedalLearner); wanted false stops.
    void learn_pedal(bool wanted);
    std::optional<PedalRange> take_learned_pedal();
    KitLiveLine live_line() const;

  private:
    std::optional<KitStroke> note_on(const KitMap& kit, int note, int velocity, double ts);
    void pedal_moved(int value);
    void show();

    Published<KitMap> kit_;
    std::atomic<bool> window_open_{false};
    std::atomic<int> learn_lane_{NO_LANE};
    std::atomic<int> learned_note_{-1};           // lane * 128 + note
    std::atomic<std::uint32_t> pedal_request_{0}; // 2 x request number, + 1 while learning
    std::atomic<std::uint32_t> learned_pedal_{0}; // packed PedalRange, 0 for none
    std::atomic<std::uint64_t> live_{0};          // packed KitLiveLine

    // The reading thread's own.
    std::optional<int> pedal_value_;
    PedalRange assumed_pedal_ = USUAL_PEDAL; // until the kit's pedal is learned
    std::optional<double> pedal_closed_at_;
    std::array<std::optional<double>, LANE_ORDER.size()> last_stroke_{};
    std::uint32_t pedal_request_seen_ = 0;
    PedalLearner pedal_learner_;
    KitLiveLine shown_;
};

} // namespace tarvelo
