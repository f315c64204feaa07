#pragma once

#include <memory>
#include <optional>
#include <string>

#include "trainer/base/bound.h"
#include "trainer/midi_io/ports.h"

namespace tarvelo {

// One of the two outputs, Audio Out or LED Out: its switch, the chosen port name and the port
// while it is open.
class OutputSlot {
  public:
    explicit OutputSlot(bool on) : on(on) {}

    BoundFlag on;                     // the switch: output wanted
    BoundString name;                 // the chosen port name, as shown
    std::unique_ptr<OutputPort> port; // the open port; absent while closed

    // Song events go out here: the switch is on and the port is open.
    bool usable() const { return on.get() && port != nullptr; }
    // The port song events go out on; nullptr while the slot is not usable.
    OutputPort* sending_port() const { return usable() ? port.get() : nullptr; }

    // Opens the named port in place of any open one; throws PortError when it cannot be opened
    // (the slot is closed then).
    void open(MidiPorts& ports, const std::string& port_name);
    // Closes the port; a port that fails to close is forgotten all the same.
    void close_quietly();
    // All Notes Off (controller 123) on channels 0 to 15, in that order; a failed send ends
    // the sequence for this port.
    void all_notes_off();
};

// One message, due now or at the clock reading `due`; a failure loses it on this port only.
void send_quietly(OutputPort& port, const midi::Message& msg,
                  std::optional<double> due = std::nullopt);

} // namespace tarvelo
