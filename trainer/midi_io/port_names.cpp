#include "trainer/midi_io/port_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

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
                                            const std::array<std::string_view, 3>& parts) {
    for (const std::string& name : names) {
        for (const std::string_view part : parts) {
            if (!part.empty() && name.find(part) != std::string::npos) {
                return name;
            }
        }
    }
    return std::nullopt;
}

} // namespace

PortLists port_lists(const std::vector<std::string>& ins, const std::vector<std::string>& outs) {
    PortLists lists;
    for (const PortRoleInfo& role : PORT_ROLES) {
        lists[role.role] = role.output ? outs : ins;
    }
    return lists;
}

PortLists port_lists_without_midi(const std::vector<std::string>& own_outs) {
    PortLists lists;
    for (const PortRoleInfo& role : PORT_ROLES) {
        std::vector<std::string>& names = lists[role.role];
        if (role.output && !role.built_in.empty() && listed(own_outs, std::string(role.built_in))) {
            names.emplace_back(role.built_in);
        }
    }
    return lists;
}

bool offers(const PortLists& lists, PortRole role, const std::string& name) {
    const auto it = lists.find(role);
    return it != lists.end() && listed(it->second, name);
}

PortChoice choose_port_names(const PortLists& offered, const PortChoice& kept) {
    PortChoice chosen;
    const std::vector<std::string> none;
    for (const PortRoleInfo& role : PORT_ROLES) {
        const auto listing = offered.find(role.role);
        const std::vector<std::string>& names = listing != offered.end() ? listing->second : none;
        const auto it = kept.find(role.role);
        std::string name;
        if (it != kept.end() && listed(names, it->second)) {
            name = it->second;
        } else if (auto preferred = first_containing(names, role.preferred)) {
            name = *preferred;
        } else if (!role.built_in.empty() && listed(names, std::string(role.built_in))) {
            name = role.built_in;
        } else if (role.first_as_fallback && !names.empty()) {
            name = names.front();
        }
        chosen[role.role] = name;
    }
    return chosen;
}

std::string winmm_port_name(const std::string& listed, unsigned int index) {
    const std::string suffix = " " + std::to_string(index);
    if (listed.size() > suffix.size() && listed.ends_with(suffix)) {
        return listed.substr(0, listed.size() - suffix.size());
    }
    return listed;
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
