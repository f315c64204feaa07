#pragma once

#include <memory>
#include <string>

#include "trainer/midi_io/ports.h"

namespace tarvelo {

class JackOrder;

// The MIDI ports the trainer uses, settled once when it starts: the platform's own MIDI system
// (through RtMidi) where it opens, else a running JACK server (through the program's own JACK
// client, which the order runs before the built-in synthesizer's); where neither can be used,
// ports whose available() is false for the whole run.
std::unique_ptr<MidiPorts> open_midi_ports(const std::string& client_name = "Tarvelo",
                                           JackOrder* order = nullptr);

} // namespace tarvelo
