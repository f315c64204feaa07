// The start-up choice of Audio Out when the saved port is not listed: the system's wavetable
// synthesizer, else the trainer's own, else the first output.
#include <gtest/gtest.h>

#include "trainer/midi_io/port_names.h"

namespace tarvelo::testing {
namespace {

TEST(PortChoice, AudioOutFallsBackOnTheWavetableThenTheBuiltInSynth) {
    const std::string wavetable = "Microsoft GS Wavetable Synth";
    const struct {
        const char* what;
        std::vector<std::string> outs;
        std::string saved;
        std::string chosen;
    } cases[] = {
        {"saved and listed: kept, synth or not",
         {"Midi Through", "Tarvelo Synth"},
         "Midi Through",
         "Midi Through"},
        {"a saved synth is a name like any other",
         {"Midi Through", "Tarvelo Synth"},
         "Tarvelo Synth",
         "Tarvelo Synth"},
        {"saved, gone; wavetable and synth",
         {"Midi Through", wavetable, "Tarvelo Synth"},
         "Gone",
         wavetable},
        {"saved, gone; synth only", {"Midi Through", "Tarvelo Synth"}, "Gone", "Tarvelo Synth"},
        {"saved, gone; neither", {"Midi Through", "USB MIDI"}, "Gone", "Midi Through"},
        {"nothing saved; wavetable", {"Midi Through", wavetable}, "", wavetable},
        {"nothing saved; synth", {"Midi Through", "Tarvelo Synth"}, "", "Tarvelo Synth"},
        {"nothing saved; neither", {"Midi Through"}, "", "Midi Through"},
        {"the synth's name is matched whole",
         {"Midi Through", "Tarvelo Synth 2"},
         "",
         "Midi Through"},
        {"no outputs", {}, "Tarvelo Synth", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_port_names(port_lists({}, c.outs),
                                    {{PortRole::audio_out, c.saved}})[PortRole::audio_out],
                  c.chosen);
    }
}

} // namespace
} // namespace tarvelo::testing
