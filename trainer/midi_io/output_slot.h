#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "trainer/base/bound.h"
#include "trainer/midi_io/port_roles.h"
#include "trainer/midi_io/ports.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo {

// What sets one output apart from the others: what it sends, and how its switch behaves and
// speaks.
struct OutputRole {
    PortRole role;
    RouteFn route;                  // what goes out here for a song event
    bool clicks;                    // the count-in's clicks sound here
    const char* switch_key;         // the settings key of its switch
    bool on_by_default;             // the switch where the settings have none
    const char* box_title;          // of the boxes its switch shows
    const char* open_failure;       // followed by a line break and the port library's text
    const char* empty_name_warning; // nullptr: with no port chosen the switch stays on, silent
};

// The outputs, in the order each song event visits them and All Notes Off silences them.
inline constexpr std::array<OutputRole, 2> OUTPUT_ROLES = {{
    {PortRole::audio_out, audio_message, true, "sound_on", false, "MIDI Out",
     "Audio-Out could not be opened:", nullptr},
    {PortRole::led_out, led_message, false, "led_enabled", true, "LED Out",
     "LED-Out could not be opened:", "No LED-Out-Port chosen."},
}};

const OutputRole& output_role(PortRole role);

// Where song events reach a port of the role.
OutputDestination destination(const OutputRole& role, OutputPort& port);

// One output: its role, its switch, the chosen port name and the port while it is open.
class OutputSlot {
  public:
    explicit OutputSlot(const OutputRole& role) : role(&role), on(role.on_by_default) {}

    const OutputRole* role;
    BoundFlag on;     // the switch, output wanted: sound_on of Audio Out, led_enabled of LED Out
    BoundString name; // the chosen port name, as shown: out_var, led_out_var
    std::unique_ptr<OutputPort> port; // while open (out_port, led_out_port); absent while closed

    // Song events go out here: the switch is on and the port is open.
    bool usable() const { return on.get() && port != nullptr; }
    // Where song events reach this output; nothing while it is not usable.
    std::optional<OutputDestination> destination() const;

    // Opens the named port in place of any open one; throws PortError when it cannot be opened
    // (the slot is closed then).
    void open(MidiPorts& ports, const std::string& port_name);
    // Closes the port; a port that fails to close is forgotten all the same.
    void close_quietly();
    // All Notes Off (controller 123) on channels 0 to 15, in that order; a failed send ends
    // the sequence for this port.
    void all_notes_off();
};

// One message, due now or at the clock reading `due`; a failure loses it on this port only.
void send_quietly(OutputPort& port, const midi::Message& msg,
                  std::optional<double> due = std::nullopt);
// A click of the metronome or the count-in, due now or at the clock reading `due`; a failure
// loses it on this port only.
void send_click_quietly(OutputPort& port, const midi::Message& msg, std::optional<double> due);

} // namespace tarvelo
