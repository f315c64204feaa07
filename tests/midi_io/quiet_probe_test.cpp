// Without a MIDI server the MIDI libraries keep quiet: the console shows the trainer's own
// lines only. They write to the process's file descriptors directly, so those are captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <unistd.h>

#include "tests/midi_io/jack_rig.h"
#include "trainer/midi_io/midi_system.h"

namespace tarvelo::testing {
namespace {

std::string console_output_of(const std::function<void()>& fn) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::FILE* capture = std::tmpfile();
    const int saved_out = ::dup(1);
    const int saved_err = ::dup(2);
    ::dup2(::fileno(capture), 1);
    ::dup2(::fileno(capture), 2);
    fn();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    std::rewind(capture);
    std::string text;
    for (int c; (c = std::fgetc(capture)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(capture);
    return text;
}

TEST(QuietProbe, WithoutAMidiServerNothingIsPrinted) {
    point_jack_at_nowhere();
    for (MidiSystem system : {MidiSystem::automatic, MidiSystem::jack, MidiSystem::native}) {
        bool available = true;
        const std::string printed = console_output_of([&] {
            const auto ports = RtMidiPorts::create(system);
            available = ports->available();
            ports->input_names();
            ports->output_names();
        });
        EXPECT_EQ(printed, "") << static_cast<int>(system);
        if (system == MidiSystem::jack) {
            EXPECT_FALSE(available);
        }
    }
    // The program's own JACK client, and the choice the trainer makes at start-up.
    bool available = true;
    EXPECT_EQ(console_output_of([&] {
                  const auto ports = JackMidiPorts::create();
                  available = ports->available();
                  ports->output_names();
              }),
              "");
    EXPECT_FALSE(available);
    EXPECT_EQ(console_output_of([] { open_midi_ports()->input_names(); }), "");
}

} // namespace
} // namespace tarvelo::testing
