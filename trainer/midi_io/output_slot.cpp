#include "trainer/midi_io/output_slot.h"

#include <exception>

namespace tarvelo {

namespace {

constexpr int ALL_NOTES_OFF = 123;
constexpr int CHANNELS = 16;

} // namespace

void OutputSlot::open(MidiPorts& ports, const std::string& port_name) {
    close_quietly();
    port = ports.open_output(port_name);
}

void OutputSlot::close_quietly() {
    if (!port) {
        return;
    }
    try {
        port->close();
    } catch (...) {
    }
    port.reset();
}

void OutputSlot::all_notes_off() {
    if (!port) {
        return;
    }
    for (int channel = 0; channel < CHANNELS; ++channel) {
        try {
            port->send(midi::Message::control_change(channel, ALL_NOTES_OFF, 0));
        } catch (const std::exception&) {
            return;
        }
    }
}

void send_quietly(OutputPort& port, const midi::Message& msg, std::optional<double> due) {
    try {
        if (due) {
            port.send_at(msg, *due);
        } else {
            port.send(msg);
        }
    } catch (const std::exception&) {
        // Lost on this port only; the song goes on.
    }
}

} // namespace tarvelo
