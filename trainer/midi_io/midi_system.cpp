#include "trainer/midi_io/midi_system.h"

#include "trainer/midi_io/rtmidi_ports.h"
#if defined(TARVELO_HAVE_JACK)
#include "trainer/midi_io/jack_midi_ports.h"
#endif

namespace tarvelo {

std::unique_ptr<MidiPorts> open_midi_ports(const std::string& client_name,
                                           [[maybe_unused]] JackOrder* order) {
    std::unique_ptr<MidiPorts> native = RtMidiPorts::create(MidiSystem::native, client_name);
    if (native->available()) {
        return native;
    }
#if defined(TARVELO_HAVE_JACK)
    // RtMidi's JACK output drops, without a word, whatever does not fit into one cycle's
    // buffer; the program's own JACK ports carry it over to the next cycle.
    std::unique_ptr<MidiPorts> jack = JackMidiPorts::create(client_name, order);
    if (jack->available()) {
        return jack;
    }
#endif
    return native;
}

} // namespace tarvelo
