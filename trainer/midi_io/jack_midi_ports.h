#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "trainer/midi_io/ports.h"

namespace tarvelo {

class JackMidiClient;
class JackOrder;

// The MIDI ports over a running JACK server, through one JACK client of the program's own that
// holds every port it opens. An output never drops a message: what does not fit into one
// cycle's buffer goes out in the next, in order. Each output has one writer, its send(), which
// any thread may call; the JACK cycle is the one reader. Other programs' ports are listed by
// their full JACK names ("client:port"); the program's own are not listed.
class JackMidiPorts final : public MidiPorts {
  public:
    // Whether a server answers is settled here, once; none is ever started. With an order, the
    // client runs before the built-in synthesizer's in every cycle.
    static std::unique_ptr<JackMidiPorts> create(const std::string& client_name = "Tarvelo",
                                                 JackOrder* order = nullptr);
    ~JackMidiPorts() override;
    JackMidiPorts(const JackMidiPorts&) = delete;
    JackMidiPorts& operator=(const JackMidiPorts&) = delete;

    bool available() const override;
    std::vector<std::string> input_names() override;
    std::vector<std::string> output_names() override;
    // The callback gets the bytes of each short message, system common and real-time messages
    // other than clock and active sensing included; SysEx is left out.
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback callback) override;
    // The same, with each message's time taken from its frame in the cycle less the capture
    // latency the server reports for the port; the callback runs on the JACK server's cycle
    // thread.
    std::unique_ptr<InputPort> open_timed_input(const std::string& name,
                                                TimedInputCallback callback) override;
    std::unique_ptr<OutputPort> open_output(const std::string& name) override;

  private:
    explicit JackMidiPorts(std::shared_ptr<JackMidiClient> client);
    std::shared_ptr<JackMidiClient> client_; // nullptr: no server answered
};

} // namespace tarvelo
