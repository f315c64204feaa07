#pragma once

#include <functional>
#include <vector>

#include "trainer/base/clock.h"
#include "trainer/base/hit_queue.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/port_roles.h"
#include "trainer/midi_io/stroke_sources.h"

namespace tarvelo {

// What comes into the trainer and what goes out of it. In: the stroke sources, the drum kit
// over MIDI In, the computer keyboard and the simulator, all feeding the one hit queue. Out: an
// output slot per output role, in the order each song event visits them, and the scheduler that
// sends the song through them. A new source or destination is one more member here, not a
// change in the handlers.
class Rig {
  public:
    // pump: song events leave when it is turned; nullptr: on a thread of their own, which
    // runs on_thread_start first.
    Rig(const Clock& clock, OutputPump* pump, std::function<void()> on_thread_start = {});
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    HitQueue evq; // strokes waiting to be judged; first: every source puts into it
    KeyboardSource keyboard;
    KitSource kit; // MIDI In
    Simulator simulator;
    std::vector<OutputSlot> outputs; // one per entry of OUTPUT_ROLES, in its order
    // Sends the song; declared after the slots it sends through, so that it ends before they go.
    OutputScheduler output_scheduler;

    OutputSlot& output(PortRole role);
    const OutputSlot& output(PortRole role) const;
    // Where song events go now: the usable outputs, in list order.
    std::vector<OutputDestination> destinations() const;
    // All Notes Off on every open output, in list order; called with the output thread held.
    void all_notes_off();

    // The chosen port name of every role; a role the choice leaves out has none.
    PortChoice port_names() const;
    void set_port_names(const PortChoice& names);

    // The simulator and the output thread end, MIDI In closes; nothing arrives or leaves after.
    void shut_down();

  private:
    OutputPump* pump_;
};

} // namespace tarvelo
