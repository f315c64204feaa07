#include "trainer/midi_io/port_names.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>

namespace tarvelo {

namespace {

std::string quoted(const std::string& name) {
    const bool has_single = name.find('\'') != std::string::npos;
    const bool has_double = name.find('"') != std::string::npos;
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == quote) {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", byte);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += quote;
    return out;
}

} // namespace

namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first name containing one of the parts, or nothing.
std::optional<std::string> first_containing(const std::vector<std::string>& names,
                                            std::initializer_list<std::string_view> parts) {
    for (const std::string& name : names) {
        for (const std::string_view part : parts) {
            if (name.find(part) != std::string::npos) {
                return name;
            }
        }
    }
    return std::nullopt;
}

} // namespace

PortChoice choose_port_names(const std::vector<std::string>& ins,
                             const std::vector<std::string>& outs, const PortChoice& saved) {
    PortChoice chosen;
    if (listed(ins, saved.in)) {
        chosen.in = saved.in;
    } else if (auto preferred = first_containing(ins, {"Roland", "TD"})) {
        chosen.in = *preferred;
    } else if (!ins.empty()) {
        chosen.in = ins.front();
    }
    if (outs.empty()) {
        return chosen;
    }
    if (listed(outs, saved.out)) {
        chosen.out = saved.out;
    } else if (auto wavetable = first_containing(outs, {"Microsoft GS Wavetable"})) {
        chosen.out = *wavetable;
    } else {
        // Without a synthesizer of the system's, the first port is often one that sounds
        // nowhere (a MIDI through port): the trainer's own synthesizer is heard.
        chosen.out = listed(outs, BUILT_IN_SYNTH_NAME) ? BUILT_IN_SYNTH_NAME : outs.front();
    }
    chosen.led = listed(outs, saved.led)
                     ? saved.led
                     : first_containing(outs, {"Teensy", "LEDOut", "All The Things"}).value_or("");
    return chosen;
}

std::string quoted_name_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += quoted(names[i]);
    }
    out += "]";
    return out;
}

} // namespace tarvelo
