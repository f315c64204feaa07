#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trainer/midi_io/port_roles.h"

namespace tarvelo {

// The "MIDI" box shown when no MIDI system can be used.
inline constexpr const char* MIDI_UNAVAILABLE_TEXT =
    "MIDI support is unavailable: the MIDI library (RtMidi) is not installed or finds no MIDI "
    "system.\nInstall RtMidi with ALSA or JACK support (or start a JACK server) and restart "
    "the trainer.";

// The start-up choice from the listed names and the names kept in the settings, role by role:
// a kept name that is listed stays; otherwise the first listed name with one of the role's
// preferred parts, else the role's built-in port where it is listed (Audio Out: the trainer's
// own synthesizer), else the first listed name where the role takes it (MIDI In, Audio Out),
// else none. All tests are case-sensitive.
PortChoice choose_port_names(const std::vector<std::string>& ins,
                             const std::vector<std::string>& outs, const PortChoice& kept);

// The names as a bracketed list, each quoted the way the console has always shown them:
// ['a', 'b'], with "it's" in double quotes and control characters escaped.
std::string quoted_name_list(const std::vector<std::string>& names);

} // namespace tarvelo
