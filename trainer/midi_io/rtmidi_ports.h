#pragma once

#include <memory>
#include <string>
#include <vector>

#include "trainer/midi_io/ports.h"

namespace tarvelo {

// Which MIDI system the trainer may use. The program itself always asks for `automatic`;
// the other two let tests pin the system down.
enum class MidiSystem {
    automatic, // the platform's own MIDI system where it opens, else a running JACK server
    native,    // only the platform's own system (ALSA on Linux, Windows MM, CoreMIDI)
    jack,      // only a running JACK server
};

// The MIDI ports over RtMidi. Which system serves is settled once, by create(); when none can
// be used, available() is false for the whole run, the lists are empty and every open fails
// with a PortError.
class RtMidiPorts final : public MidiPorts {
  public:
    // client_name names the program towards the MIDI system (other programs see it beside
    // the trainer's ports).
    static std::unique_ptr<RtMidiPorts> create(MidiSystem system = MidiSystem::automatic,
                                               const std::string& client_name = "Tarvelo");
    ~RtMidiPorts() override;
    RtMidiPorts(const RtMidiPorts&) = delete;
    RtMidiPorts& operator=(const RtMidiPorts&) = delete;

    bool available() const override;
    // Short name of the system in use ("alsa", "jack", ...), empty when none is.
    std::string system_name() const;

    std::vector<std::string> input_names() override;
    std::vector<std::string> output_names() override;
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback callback) override;
    std::unique_ptr<OutputPort> open_output(const std::string& name) override;

    struct Impl;

  private:
    explicit RtMidiPorts(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tarvelo
