#include "trainer/midi_out/port_names.h"

#include <cstdio>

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
