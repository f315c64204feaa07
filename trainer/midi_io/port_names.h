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

// With a MIDI system: its inputs for MIDI In, its outputs for Audio Out and LED Out.
PortLists port_lists(const std::vector<std::string>& ins, const std::vector<std::string>& outs);
// Without one: only a role's built-in port, where it is among the outputs that need no MIDI
// system (Audio Out: the trainer's own synthesizer); MIDI In and LED Out offer nothing.
PortLists port_lists_without_midi(const std::vector<std::string>& own_outs);
// Whether `name` is among the names offered for `role`.
bool offers(const PortLists& lists, PortRole role, const std::string& name);

// The start-up choice from the offered names and the names kept in the settings, role by role:
// a kept name that is offered stays; otherwise the first offered name with one of the role's
// preferred parts, else the role's built-in port where it is offered (Audio Out: the trainer's
// own synthesizer), else the first offered name where the role takes it (MIDI In, Audio Out),
// else none. All tests are case-sensitive.
PortChoice choose_port_names(const PortLists& offered, const PortChoice& kept);

// The name Windows gives a port, from the one RtMidi lists for it: RtMidi's WinMM side appends
// " " and the port's number to every name, a number that changes whenever a device before it
// comes or goes, which would lose the saved choice. Windows' own names are told apart already
// (a second kit of one kind is "2- " and its name).
std::string winmm_port_name(const std::string& listed, unsigned int index);

// The names as a bracketed list, each quoted the way the console has always shown them:
// ['a', 'b'], with "it's" in double quotes and control characters escaped.
std::string quoted_name_list(const std::vector<std::string>& names);

} // namespace tarvelo
