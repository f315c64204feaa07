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

// The names as a bracketed list, each quoted the way the console has always shown them:
// ['a', 'b'], with "it's" in double quotes and control characters escaped.
std::string quoted_name_list(const std::vector<std::string>& names);

} // namespace tarvelo
