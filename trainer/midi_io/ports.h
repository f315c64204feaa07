#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/midi/message.h"

namespace tarvelo {

// A port could not be opened or used; what() is the port library's own text.
class PortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class InputPort {
  public:
    virtual ~InputPort() = default;
    // Printable description for console lines.
    virtual std::string description() const = 0;
    // Stops the callback and releases the port; may throw PortError.
    virtual void close() = 0;
};

class OutputPort {
  public:
    virtual ~OutputPort() = default;
    virtual std::string description() const = 0;
    // Sends one short message; throws PortError on failure.
    virtual void send(const midi::Message& msg) = 0;
    // Sends a message that falls due at the clock reading `due`. A port that can place it in
    // time (the built-in synthesizer renders it at that audio frame) does; the others send now.
    virtual void send_at(const midi::Message& msg, double due) {
        (void)due;
        send(msg);
    }
    // Sends a click of the metronome or the count-in (its note-on or note-off) due at `due`. A
    // port that holds the click's own sound (the built-in synthesizer) mixes it in from that
    // very frame; the others send it as any message.
    virtual void send_click_at(const midi::Message& msg, double due) { send_at(msg, due); }
    virtual void close() = 0;
};

// Closes the port and forgets it; a port that fails to close is forgotten all the same.
template <class Port> void close_quietly(std::unique_ptr<Port>& port) {
    if (!port) {
        return;
    }
    try {
        port->close();
    } catch (...) {
    }
    port.reset();
}

// Raw bytes of one incoming message; called on the port library's own thread.
using InputCallback = std::function<void(std::span<const std::uint8_t>)>;
// The same with the steady clock's reading, in seconds, at the moment the message came in on
// the wire, as a system that knows it reports it.
using TimedInputCallback = std::function<void(std::span<const std::uint8_t>, double)>;

// The MIDI port side. available() is settled once when the program starts.
class MidiPorts {
  public:
    virtual ~MidiPorts() = default;
    virtual bool available() const = 0;
    virtual std::vector<std::string> input_names() = 0;
    virtual std::vector<std::string> output_names() = 0;
    // Open by exact name; throw PortError with the library's text on failure.
    virtual std::unique_ptr<InputPort> open_input(const std::string& name,
                                                  InputCallback callback) = 0;
    // An input whose messages come with their own time; nullptr where the system cannot tell
    // it, and the caller stamps each message as it arrives.
    virtual std::unique_ptr<InputPort> open_timed_input(const std::string& name,
                                                        TimedInputCallback callback) {
        (void)name;
        (void)callback;
        return nullptr;
    }
    virtual std::unique_ptr<OutputPort> open_output(const std::string& name) = 0;
    // The outputs among output_names() that need no MIDI system (the trainer's own
    // synthesizer): they open whether available() or not.
    virtual std::vector<std::string> own_output_names() { return {}; }
};

} // namespace tarvelo
