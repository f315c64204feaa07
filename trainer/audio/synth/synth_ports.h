#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trainer/audio/synth/synth_engine.h"
#include "trainer/midi_io/port_roles.h"
#include "trainer/midi_io/ports.h"

namespace tarvelo {

// The MIDI ports of the system with the built-in synthesizer as one more output, "Tarvelo
// Synth", listed last. Opening it starts the synthesizer's sound (a failure is a PortError with
// the reason, shown like any port that cannot be opened), with or without a MIDI system;
// everything else is the system's.
class SynthPorts final : public MidiPorts {
  public:
    SynthPorts(MidiPorts& system, SynthEngine& engine) : system_(system), engine_(engine) {}

    bool available() const override { return system_.available(); }
    std::vector<std::string> input_names() override { return system_.input_names(); }
    std::vector<std::string> output_names() override;
    std::unique_ptr<InputPort> open_input(const std::string& name,
                                          InputCallback callback) override {
        return system_.open_input(name, std::move(callback));
    }
    std::unique_ptr<InputPort> open_timed_input(const std::string& name,
                                                TimedInputCallback callback) override {
        return system_.open_timed_input(name, std::move(callback));
    }
    std::unique_ptr<OutputPort> open_output(const std::string& name) override;
    std::vector<std::string> own_output_names() override { return {BUILT_IN_SYNTH_NAME}; }

  private:
    MidiPorts& system_;
    SynthEngine& engine_;
};

} // namespace tarvelo
