#include "trainer/midi_io/output_slot.h"

#include <exception>

namespace tarvelo {

namespace {

constexpr int ALL_NOTES_OFF = 123;
constexpr int CHANNELS = 16;

} // namespace

const OutputRole& output_role(PortRole role) {
    return entry_of_role(OUTPUT_ROLES, role, [](const OutputRole& info) { return info.role; });
}

OutputDestination destination(const OutputRole& role, OutputPort& port) {
    return OutputDestination{&port, role.route, role.clicks};
}

std::optional<OutputDestination> OutputSlot::destination() const {
    if (!usable()) {
        return std::nullopt;
    }
    return tarvelo::destination(*role, *port);
}

void OutputSlot::open(MidiPorts& ports, const std::string& port_name) {
    close_quietly();
    port = ports.open_output(port_name);
}

void OutputSlot::close_quietly() {
    tarvelo::close_quietly(port);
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

namespace {

template <typename SendAt>
void send_or_lose(OutputPort& port, const midi::Message& msg, std::optional<double> due,
                  SendAt send_at) {
    try {
        if (due) {
            send_at(msg, *due);
        } else {
            port.send(msg);
        }
    } catch (const std::exception&) {
        // Lost on this port only; the song goes on.
    }
}

} // namespace

void send_quietly(OutputPort& port, const midi::Message& msg, std::optional<double> due) {
    send_or_lose(port, msg, due,
                 [&port](const midi::Message& m, double at) { port.send_at(m, at); });
}

void send_click_quietly(OutputPort& port, const midi::Message& msg, std::optional<double> due) {
    send_or_lose(port, msg, due,
                 [&port](const midi::Message& m, double at) { port.send_click_at(m, at); });
}

} // namespace tarvelo
