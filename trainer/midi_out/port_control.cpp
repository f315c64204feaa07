#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string_view>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/midi_out/port_names.h"
#include "trainer/settings/config.h"

namespace tarvelo {

namespace {

bool contains_any(const std::string& name, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view part) { return name.find(part) != std::string::npos; });
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first name containing one of the parts, or nothing.
std::optional<std::string> first_containing(const std::vector<std::string>& names,
                                            std::initializer_list<std::string_view> parts) {
    for (const std::string& name : names) {
        if (contains_any(name, parts)) {
            return name;
        }
    }
    return std::nullopt;
}

void close_quietly(auto& port) {
    if (port) {
        try {
            port->close();
        } catch (...) {
        }
        port.reset();
    }
}

} // namespace

void App::_refresh_ports() {
    if (!ports().available()) {
        in_port_name.clear();
        out_var.set("");
        led_out_var.set("");
        return;
    }
    const std::vector<std::string> ins = ports().input_names();
    const std::vector<std::string> outs = ports().output_names();
    host().console("Available MIDI In ports: " + quoted_name_list(ins));
    host().console("Available MIDI Out ports: " + quoted_name_list(outs));

    const std::string saved_in = config_string(_cfg, "in_port", "");
    if (listed(ins, saved_in)) {
        in_port_name = saved_in;
    } else if (auto preferred = first_containing(ins, {"Roland", "TD"})) {
        in_port_name = *preferred;
    } else {
        in_port_name = ins.empty() ? std::string() : ins.front();
    }

    if (outs.empty()) {
        out_var.set("");
        led_out_var.set("");
        return;
    }
    std::string out = config_string(_cfg, "out_port", "");
    if (!listed(outs, out)) {
        out = first_containing(outs, {"Microsoft GS Wavetable"}).value_or(outs.front());
    }
    std::string led = config_string(_cfg, "led_port", "");
    if (!listed(outs, led)) {
        // A light controller is never guessed: the first port is most likely a synthesizer.
        led = first_containing(outs, {"Teensy", "LEDOut", "All The Things"}).value_or("");
    }
    out_var.set(out);
    led_out_var.set(led);
}

void App::_open_input() {
    if (!ports().available()) {
        host().console("MIDI support unavailable - MIDI input skipped.");
        return;
    }
    if (in_port) {
        try {
            host().console("Closing previous MIDI In: " + in_port->description());
        } catch (...) {
        }
        close_quietly(in_port);
    }
    const std::string name = trim(in_port_name);
    if (name.empty()) {
        host().console("No MIDI In port configured.");
        return;
    }
    host().console("Opening MIDI In: " + name);
    try {
        in_port = ports().open_input(
            name, [this](std::span<const std::uint8_t> bytes) { _midi_callback(bytes); });
    } catch (const std::exception& e) {
        in_port.reset();
        host().console(std::string("Could not open MIDI In: ") + e.what());
        status_var.set(std::string("MIDI In error: ") + e.what());
    }
}

void App::_open_port_dialog() {
    if (!ports().available()) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        return;
    }
    host().run_port_dialog();
}

void App::apply_port_choice(const std::string& in_name, const std::string& out_name,
                            const std::string& led_name) {
    in_port_name = trim(in_name);
    out_var.set(trim(out_name));
    led_out_var.set(trim(led_name));
    _save_config();
    _open_input();
}

void App::_toggle_sound() {
    if (!sound_on.get()) {
        close_quietly(out_port);
        _save_config();
        return;
    }
    if (!ports().available()) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        sound_on.set(false);
        return;
    }
    const std::string name = trim(out_var.get());
    close_quietly(out_port);
    if (!name.empty()) {
        try {
            out_port = ports().open_output(name);
        } catch (const std::exception& e) {
            host().show_error("MIDI Out",
                              std::string("Audio-Out could not be opened:\n") + e.what());
            sound_on.set(false);
            return;
        }
    }
    _save_config();
}

void App::_toggle_led() {
    if (!led_enabled.get()) {
        close_quietly(led_out_port);
        _save_config();
        return;
    }
    if (!ports().available()) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        led_enabled.set(false);
        return;
    }
    const std::string name = trim(led_out_var.get());
    if (name.empty()) {
        host().show_warning("LED Out", "No LED-Out-Port chosen.");
        led_enabled.set(false);
        return;
    }
    close_quietly(led_out_port);
    try {
        led_out_port = ports().open_output(name);
    } catch (const std::exception& e) {
        led_out_port.reset();
        host().show_error("LED Out", std::string("LED-Out could not be opened:\n") + e.what());
        led_enabled.set(false);
        return;
    }
    _save_config();
}

} // namespace tarvelo
