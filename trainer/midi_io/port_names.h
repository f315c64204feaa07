#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// The "MIDI" box shown when no MIDI system can be used.
inline constexpr const char* MIDI_UNAVAILABLE_TEXT =
    "MIDI support is unavailable: the MIDI library (RtMidi) is not installed or finds no MIDI "
    "system.\nInstall RtMidi with ALSA or JACK support (or start a JACK server) and restart "
    "the trainer.";

// The trainer's own synthesizer as the output lists show it.
inline constexpr const char* BUILT_IN_SYNTH_NAME = "Tarvelo Synth";

// The three port names chosen at start-up.
struct PortChoice {
    std::string in;  // MIDI In; empty: none
    std::string out; // Audio Out; empty: none
    std::string led; // LED Out; empty: none
};

// The start-up choice from the listed names and the saved ones: a saved name that is listed
// stays; otherwise MIDI In takes the first name with "Roland" or "TD" (else the first input),
// Audio Out the first with "Microsoft GS Wavetable" (else the built-in synthesizer where it is
// listed, else the first output), and LED Out the
// first with "Teensy", "LEDOut" or "All The Things" (else none: a light controller is never
// guessed). All tests are case-sensitive.
PortChoice choose_port_names(const std::vector<std::string>& ins,
                             const std::vector<std::string>& outs, const PortChoice& saved);

// The names as a bracketed list, each quoted the way the console has always shown them:
// ['a', 'b'], with "it's" in double quotes and control characters escaped.
std::string quoted_name_list(const std::vector<std::string>& names);

} // namespace tarvelo
