#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/support/harness.h"
#include "trainer/midi_io/port_names.h"

namespace tarvelo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const OutputSlot& audio(const App& app) {
    return app.rig().output(PortRole::audio_out);
}

const OutputSlot& led(const App& app) {
    return app.rig().output(PortRole::led_out);
}

bool has_line(const RecordingHost& host, const std::string& line) {
    return std::find(host.console_lines.begin(), host.console_lines.end(), line) !=
           host.console_lines.end();
}

struct PreferenceCase {
    const char* what;
    std::vector<std::string> ins;
    std::vector<std::string> outs;
    const char* settings;
    std::string in, out, led;
};

// Starts the trainer over the given port names and the case's settings.
void expect_choice(const PreferenceCase& c, const std::vector<std::string>& ins,
                   const std::vector<std::string>& outs) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.ports.inputs = ins;
    h.ports.outputs = outs;
    h.put_settings(c.settings);
    App& app = h.start();
    EXPECT_EQ(app.rig().kit.in_port_name, c.in);
    EXPECT_EQ(audio(app).name.get(), c.out);
    EXPECT_EQ(led(app).name.get(), c.led);
}

TEST(PortChoice, PreferenceRules) {
    const std::vector<PreferenceCase> cases = {
        {"no ports at all", {}, {}, "{}", "", "", ""},
        {"TD in the second input",
         {"Midi Through", "e-drum TD-17"},
         {},
         "{}",
         "e-drum TD-17",
         "",
         ""},
        {"lower-case td does not count",
         {"Midi Through", "usb td kit"},
         {},
         "{}",
         "Midi Through",
         "",
         ""},
        {"first of Roland or TD in list order",
         {"Keys", "TD-50 Module", "Roland V-Drums"},
         {},
         "{}",
         "TD-50 Module",
         "",
         ""},
        {"saved input still listed",
         {"Keys", "Roland TD-17"},
         {},
         R"({"in_port": "Keys"})",
         "Keys",
         "",
         ""},
        {"saved input unplugged",
         {"Keys", "Roland TD-17"},
         {},
         R"({"in_port": "Gone"})",
         "Roland TD-17",
         "",
         ""},
        {"only the General MIDI synthesizer",
         {},
         {"Microsoft GS Wavetable Synth"},
         "{}",
         "",
         "Microsoft GS Wavetable Synth",
         ""},
        {"synth preferred over the first port, LED by its words",
         {},
         {"Midi Through", "my LEDOut", "Microsoft GS Wavetable Synth", "Teensy MIDI"},
         "{}",
         "",
         "Microsoft GS Wavetable Synth",
         "my LEDOut"},
        {"no synth: the first port; All The Things lights",
         {},
         {"Midi Through", "All The Things 2"},
         "{}",
         "",
         "Midi Through",
         "All The Things 2"},
        {"LED words are case-sensitive", {}, {"teensy", "ledout"}, "{}", "", "teensy", ""},
        {"saved outputs kept",
         {},
         {"Synth A", "Teensy LEDOut", "Lights B"},
         R"({"out_port": "Lights B", "led_port": "Synth A"})",
         "",
         "Lights B",
         "Synth A"},
        {"saved LED port unplugged and nothing else lights",
         {},
         {"Synth A"},
         R"({"out_port": "Synth A", "led_port": "Teensy LEDOut"})",
         "",
         "Synth A",
         ""},
    };
    for (const auto& c : cases) {
        expect_choice(c, c.ins, c.outs);
    }
}

TEST(PortChoice, ConsoleListsBothDirections) {
    Harness h;
    h.ports.inputs = {"Roland TD-17 MIDI 1", "it's mine"};
    h.ports.outputs = {};
    h.start();
    EXPECT_TRUE(
        has_line(h.host, "Available MIDI In ports: ['Roland TD-17 MIDI 1', \"it's mine\"]"));
    EXPECT_TRUE(has_line(h.host, "Available MIDI Out ports: []"));
}

TEST(PortChoice, NameListQuoting) {
    EXPECT_EQ(quoted_name_list({}), "[]");
    EXPECT_EQ(quoted_name_list({"a", "b"}), "['a', 'b']");
    EXPECT_EQ(quoted_name_list({"say \"hi\" it's"}), R"(['say "hi" it\'s'])");
    EXPECT_EQ(quoted_name_list({"back\\slash", "tab\tnew\nline\x01"}),
              R"(['back\\slash', 'tab\tnew\nline\x01'])");
    EXPECT_EQ(trim(" \t Synth A \n"), "Synth A");
    EXPECT_EQ(trim("   "), "");
}

// Names as RtMidi lists WinMM's ports, its port number after each, in Windows' order.
std::vector<std::string> as_windows_lists(const std::vector<std::string>& listed) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        names.push_back(winmm_port_name(listed[i], static_cast<unsigned int>(i)));
    }
    return names;
}

TEST(PortChoice, WindowsPortNames) {
    const std::vector<PreferenceCase> cases = {
        {"a desktop with only the system's synthesizer",
         {},
         {"Microsoft GS Wavetable Synth 0"},
         "{}",
         "",
         "Microsoft GS Wavetable Synth",
         ""},
        {"a USB kit: its In, and its Out after the synthesizer",
         {"TD-17 0"},
         {"Microsoft GS Wavetable Synth 0", "TD-17 1"},
         "{}",
         "TD-17",
         "Microsoft GS Wavetable Synth",
         ""},
        {"two kits of one kind: Windows names the second \"2- \", the first listed wins",
         {"USB MIDI Interface 0", "2- TD-17 1", "TD-17 2"},
         {"Microsoft GS Wavetable Synth 0", "2- TD-17 1", "TD-17 2"},
         "{}",
         "2- TD-17",
         "Microsoft GS Wavetable Synth",
         ""},
        {"a loopback port the user named for the lights",
         {"Loopback LEDOut 0"},
         {"Microsoft GS Wavetable Synth 0", "Loopback LEDOut 1"},
         "{}",
         "Loopback LEDOut",
         "Microsoft GS Wavetable Synth",
         "Loopback LEDOut"},
        {"choices saved before a device was plugged in ahead of them stay",
         {"USB MIDI Interface 0", "2- TD-17 1"},
         {"Microsoft GS Wavetable Synth 0", "USB MIDI Interface 1", "Loopback Port 2"},
         R"({"in_port": "USB MIDI Interface", "out_port": "USB MIDI Interface",
             "led_port": "Loopback Port"})",
         "USB MIDI Interface",
         "USB MIDI Interface",
         "Loopback Port"},
        {"a number that is part of the name itself stays",
         {"Drum Module 10 0", "Pads 4"},
         {},
         "{}",
         "Drum Module 10",
         "",
         ""},
        {"nothing plugged in and no synthesizer", {}, {}, "{}", "", "", ""},
    };
    for (const auto& c : cases) {
        expect_choice(c, as_windows_lists(c.ins), as_windows_lists(c.outs));
    }
    EXPECT_EQ(as_windows_lists({"Drum Module 10 0", "Pads 4", "7"}),
              (std::vector<std::string>{"Drum Module 10", "Pads 4", "7"}));
}

TEST(PortStartUp, NoPortsAtAllWithDefaults) {
    Harness h;
    App& app = h.start();
    EXPECT_TRUE(has_line(h.host, "No MIDI In port configured."));
    EXPECT_EQ(app.rig().kit.in_port(), nullptr);
    ASSERT_EQ(h.host.boxes.size(), 1u);
    EXPECT_EQ(h.host.boxes[0].kind, "warning");
    EXPECT_EQ(h.host.boxes[0].title, "LED Out");
    EXPECT_EQ(h.host.boxes[0].text, "No LED-Out-Port chosen.");
    EXPECT_FALSE(led(app).on.get());
    EXPECT_EQ(led(app).port, nullptr);
}

TEST(PortStartUp, SwitchesOpenLedThenSound) {
    Harness h;
    h.ports.inputs = {"Roland TD-17"};
    h.ports.outputs = {"Microsoft GS Wavetable Synth", "Teensy LEDOut"};
    h.put_settings(R"({"sound_on": true})");
    App& app = h.start();
    EXPECT_THAT(h.ports.opened, ElementsAre("in:Roland TD-17", "out:Teensy LEDOut",
                                            "out:Microsoft GS Wavetable Synth"));
    EXPECT_NE(app.rig().kit.in_port(), nullptr);
    EXPECT_NE(led(app).port, nullptr);
    EXPECT_NE(audio(app).port, nullptr);
    EXPECT_TRUE(h.host.boxes.empty());
}

TEST(MidiIn, ReopenClosesTheOldPortFirstAndFeedsTheCallback) {
    Harness h;
    h.ports.inputs = {"Kit A", "Kit B"};
    App& app = h.start();
    ASSERT_NE(app.rig().kit.in_port(), nullptr);
    h.host.console_lines.clear();
    app.choose_ports({{PortRole::midi_in, "  Kit B "}});
    EXPECT_THAT(h.host.console_lines,
                ElementsAre("Closing previous MIDI In: FakeIn(Kit A)", "Opening MIDI In: Kit B"));
    EXPECT_THAT(h.ports.closed, ElementsAre("in:Kit A"));
    EXPECT_THAT(h.ports.opened, ElementsAre("in:Kit A", "in:Kit B"));
    ASSERT_TRUE(h.ports.input_callback);
}

TEST(MidiIn, OpenFailureGoesToConsoleAndStatusOnly) {
    Harness h;
    h.ports.inputs = {"Kit"};
    h.ports.fail_open["Kit"] = "device busy";
    App& app = h.start();
    EXPECT_TRUE(has_line(h.host, "Opening MIDI In: Kit"));
    EXPECT_TRUE(has_line(h.host, "Could not open MIDI In: device busy"));
    EXPECT_EQ(app.fields().status_var.get(), "MIDI In error: device busy");
    EXPECT_EQ(app.rig().kit.in_port(), nullptr);
    for (const auto& box : h.host.boxes) {
        EXPECT_NE(box.title, "MIDI In");
    }
}

struct SwitchFailure {
    const char* what;
    bool led; // false: Sound
    std::string box_kind, title, text;
};

TEST(Switches, OpenFailuresShowBoxesAndSwitchBackOff) {
    const std::vector<SwitchFailure> cases = {
        {"sound", false, "error", "MIDI Out", "Audio-Out could not be opened:\nport busy"},
        {"led", true, "error", "LED Out", "LED-Out could not be opened:\nport busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.ports.outputs = {"Synth", "Teensy"};
        h.put_settings(R"({"led_enabled": false})");
        App& app = h.start();
        const std::string before = h.read_settings();
        h.ports.fail_open["Synth"] = "port busy";
        h.ports.fail_open["Teensy"] = "port busy";
        const BoundFlag& flag = c.led ? led(app).on : audio(app).on;
        c.led ? app.switch_led(true) : app.switch_sound(true);
        ASSERT_EQ(h.host.boxes.size(), 1u);
        EXPECT_EQ(h.host.boxes[0].kind, c.box_kind);
        EXPECT_EQ(h.host.boxes[0].title, c.title);
        EXPECT_EQ(h.host.boxes[0].text, c.text);
        EXPECT_FALSE(flag.get());
        EXPECT_EQ(audio(app).port, nullptr);
        EXPECT_EQ(led(app).port, nullptr);
        // A switch that turns itself back off writes nothing.
        EXPECT_EQ(h.read_settings(), before);
    }
}

TEST(Switches, SoundWithEmptyNameStaysOnAndIsSaved) {
    Harness h;
    h.put_settings(R"({"led_enabled": false})");
    App& app = h.start();
    ASSERT_EQ(audio(app).name.get(), "");
    app.switch_sound(true);
    EXPECT_TRUE(audio(app).on.get());
    EXPECT_EQ(audio(app).port, nullptr);
    EXPECT_TRUE(h.host.boxes.empty());
    EXPECT_THAT(h.read_settings(), HasSubstr("\"sound_on\": true"));
}

TEST(Switches, LedWithEmptyNameWarnsAndSwitchesOff) {
    Harness h;
    h.ports.outputs = {"Synth"};
    h.put_settings(R"({"led_enabled": false})");
    App& app = h.start();
    app.choose_ports({{PortRole::led_out, "   "}});
    app.switch_led(true);
    ASSERT_EQ(h.host.boxes.size(), 1u);
    EXPECT_EQ(h.host.boxes[0].kind, "warning");
    EXPECT_EQ(h.host.boxes[0].title, "LED Out");
    EXPECT_EQ(h.host.boxes[0].text, "No LED-Out-Port chosen.");
    EXPECT_FALSE(led(app).on.get());
}

TEST(Switches, OffClosesThePortIgnoringErrorsAndSaves) {
    Harness h;
    h.ports.outputs = {"Synth", "Teensy"};
    h.put_settings(R"({"sound_on": true})");
    App& app = h.start();
    ASSERT_NE(audio(app).port, nullptr);
    ASSERT_NE(led(app).port, nullptr);
    app.switch_sound(false);
    app.switch_led(false);
    EXPECT_EQ(audio(app).port, nullptr);
    EXPECT_EQ(led(app).port, nullptr);
    EXPECT_THAT(h.ports.closed, ElementsAre("out:Synth", "out:Teensy"));
    EXPECT_THAT(h.read_settings(), HasSubstr("\"sound_on\": false"));
    EXPECT_THAT(h.read_settings(), HasSubstr("\"led_enabled\": false"));
}

TEST(Unavailable, EveryMidiOperationSaysSoAndNothingOpens) {
    Harness h;
    h.ports.midi_available = false;
    h.ports.inputs = {"Roland TD-17"};
    h.ports.outputs = {"Synth", "Teensy"};
    h.put_settings(R"({"in_port": "Roland TD-17", "out_port": "Synth", "led_port": "Teensy",
                       "sound_on": true, "led_enabled": true})");
    App& app = h.start();
    EXPECT_EQ(app.rig().kit.in_port_name, "");
    EXPECT_EQ(audio(app).name.get(), "");
    EXPECT_EQ(led(app).name.get(), "");
    EXPECT_TRUE(has_line(h.host, "MIDI support unavailable - MIDI input skipped."));
    // LED Out first, then Audio Out, each refused with the "MIDI" box.
    ASSERT_EQ(h.host.boxes.size(), 2u);
    for (const auto& box : h.host.boxes) {
        EXPECT_EQ(box.kind, "error");
        EXPECT_EQ(box.title, "MIDI");
        EXPECT_EQ(box.text, MIDI_UNAVAILABLE_TEXT);
    }
    EXPECT_FALSE(led(app).on.get());
    EXPECT_FALSE(audio(app).on.get());
    EXPECT_TRUE(h.ports.opened.empty());

    app.open_port_dialog();
    EXPECT_TRUE(h.host.dialogs.empty());
    EXPECT_EQ(h.host.boxes.size(), 3u);
    EXPECT_EQ(h.host.boxes.back().title, "MIDI");
}

TEST(PortDialog, OpensWhenAvailable) {
    Harness h;
    App& app = h.start();
    app.open_port_dialog();
    EXPECT_THAT(h.host.dialogs, ElementsAre("ports"));
}

TEST(PortDialog, OkSetsTrimmedNamesSavesAndReopensOnlyMidiIn) {
    Harness h;
    h.ports.inputs = {"Kit A", "Kit B"};
    h.ports.outputs = {"Synth A", "Synth B", "Teensy"};
    h.put_settings(R"({"sound_on": true})");
    App& app = h.start();
    OutputPort* const playing = audio(app).port.get();
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(audio(app).name.get(), "Synth A");

    app.choose_ports({{PortRole::midi_in, " Kit B "},
                      {PortRole::audio_out, "Synth B\t"},
                      {PortRole::led_out, " Teensy"}});
    EXPECT_EQ(app.rig().kit.in_port_name, "Kit B");
    EXPECT_EQ(audio(app).name.get(), "Synth B");
    EXPECT_EQ(led(app).name.get(), "Teensy");
    EXPECT_THAT(h.read_settings(), HasSubstr("\"out_port\": \"Synth B\""));
    EXPECT_THAT(h.read_settings(), HasSubstr("\"in_port\": \"Kit B\""));
    EXPECT_EQ(h.ports.opened.back(), "in:Kit B");
    // The old Audio Out keeps playing until Sound is switched off and on again.
    EXPECT_EQ(audio(app).port.get(), playing);
    app.switch_sound(false);
    app.switch_sound(true);
    EXPECT_EQ(h.ports.opened.back(), "out:Synth B");
}

} // namespace
} // namespace tarvelo::testing
