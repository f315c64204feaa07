#pragma once

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The trainer's MIDI ports by what they are for: the drum kit's strokes come in on MIDI In; the
// song goes out to a synthesizer on Audio Out and, its drum notes folded, to a light controller
// on LED Out.
enum class PortRole { midi_in, audio_out, led_out };

// The trainer's own synthesizer as the output lists show it.
inline constexpr const char* BUILT_IN_SYNTH_NAME = "Tarvelo Synth";

// How the port of a role is named and chosen.
struct PortRoleInfo {
    PortRole role;
    std::string_view name; // "MIDI In", "Audio Out", "LED Out"
    bool output;
    const char* settings_key; // the settings key that keeps the chosen name
    // Parts of a name preferred at start-up when the kept name is not listed (case-sensitive;
    // empty entries are unused).
    std::array<std::string_view, 3> preferred;
    // Without a preferred name, this whole name where it is listed (empty: none): the first
    // output is often one that sounds nowhere (a MIDI through port), the trainer's own
    // synthesizer is heard.
    std::string_view built_in;
    // Without a preferred name, the first listed one; a light controller is never guessed.
    bool first_as_fallback;
};

// Every role, in the order the MIDI-Ports dialog shows them.
inline constexpr std::array<PortRoleInfo, 3> PORT_ROLES = {{
    {PortRole::midi_in, "MIDI In", false, "in_port", {"Roland", "TD", ""}, "", true},
    {PortRole::audio_out, "Audio Out", true, "out_port", {"Microsoft GS Wavetable", "", ""},
     BUILT_IN_SYNTH_NAME, true},
    {PortRole::led_out, "LED Out", true, "led_port", {"Teensy", "LEDOut", "All The Things"},
     "", false},
}};

// The entry of `role` among entries that each stand for one role, role_of telling which; a
// role without one is a mistake in the program.
template <class Entries, class RoleOf>
auto& entry_of_role(Entries& entries, PortRole role, RoleOf role_of) {
    for (auto& entry : entries) {
        if (role_of(entry) == role) {
            return entry;
        }
    }
    throw std::logic_error("a port role without its entry");
}

const PortRoleInfo& port_role(PortRole role);

// The chosen port name of each role; empty or missing: none chosen.
using PortChoice = std::map<PortRole, std::string>;
// The names the port of each role can be chosen from.
using PortLists = std::map<PortRole, std::vector<std::string>>;

} // namespace tarvelo
