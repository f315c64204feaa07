#pragma once

#include <string>

#include <rtmidi/RtMidi.h>

namespace tarvelo {

// Sends the console output of the MIDI systems' own libraries (libjack's error and info lines,
// alsa-lib's errors) nowhere. Their failures still reach the trainer through RtMidi.
void quiet_midi_system_libraries();

// Whether the MIDI system behind an RtMidi API answers, asked without RtMidi: RtMidi's
// constructors print their complaints before an error callback can be set, so they are only
// used on a system that answers. True for systems this build cannot ask itself.
bool midi_system_answers(RtMidi::Api api, const std::string& client_name);

} // namespace tarvelo
