#include <algorithm>
#include <exception>
#include <optional>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/midi_io/port_names.h"
#include "trainer/settings/config.h"

namespace tarvelo {

void App::switch_sound(bool on) {
    rig_.output(PortRole::audio_out).on.set(on);
    _toggle_sound();
}

void App::switch_led(bool on) {
    rig_.output(PortRole::led_out).on.set(on);
    _toggle_led();
}

void App::switch_lane_mute_affects_led(bool on) {
    fields_.lane_mute_affects_led.set(on);
    _save_config();
    follow_routing();
    playback_.sync_outputs();
}

void App::open_port_dialog() {
    _open_port_dialog();
}

PortLists App::offered_port_names() const {
    if (!env_.ports.available()) {
        return port_lists_without_midi(env_.ports.own_output_names());
    }
    return port_lists(env_.ports.input_names(), env_.ports.output_names());
}

void App::follow_routing() {
    playback_.set_routing(play_mode_from_text(fields_.play_mode.get()),
                          fields_.lane_mute_affects_led.get());
}

void App::_refresh_ports() {
    if (!ports().available()) {
        // Only the ports that need no MIDI system are left to choose: the song can still be
        // heard on the trainer's own synthesizer.
        rig_.set_port_names(choose_port_names(offered_port_names(), kept_port_names()));
        return;
    }
    const std::vector<std::string> ins = ports().input_names();
    const std::vector<std::string> outs = ports().output_names();
    host().console("Available MIDI In ports: " + quoted_name_list(ins));
    host().console("Available MIDI Out ports: " + quoted_name_list(outs));
    rig_.set_port_names(choose_port_names(port_lists(ins, outs), kept_port_names()));
}

PortChoice App::kept_port_names() const {
    PortChoice kept;
    for (const PortRoleInfo& role : PORT_ROLES) {
        kept[role.role] = config_string(_cfg, role.settings_key, "");
    }
    return kept;
}

void App::_open_input() {
    if (!ports().available()) {
        host().console("MIDI support unavailable - MIDI input skipped.");
        return;
    }
    if (const InputPort* open = rig_.kit.in_port()) {
        try {
            host().console("Closing previous MIDI In: " + open->description());
        } catch (...) {
        }
        rig_.kit.close_quietly();
    }
    const std::string name = trim(rig_.kit.in_port_name);
    if (name.empty()) {
        host().console("No MIDI In port configured.");
        return;
    }
    host().console("Opening MIDI In: " + name);
    try {
        rig_.kit.open(ports(), name);
    } catch (const std::exception& e) {
        host().console(std::string("Could not open MIDI In: ") + e.what());
        fields_.status_var.set(std::string("MIDI In error: ") + e.what());
    }
}

void App::_open_port_dialog() {
    const PortLists offered = offered_port_names();
    const bool nothing_offered = std::all_of(
        offered.begin(), offered.end(), [](const auto& entry) { return entry.second.empty(); });
    if (!ports().available() && nothing_offered) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        return;
    }
    host().run_port_dialog();
}

void App::choose_ports(const PortChoice& names) {
    PortChoice chosen = rig_.port_names();
    for (const auto& [role, name] : names) {
        chosen[role] = trim(name);
    }
    rig_.set_port_names(chosen);
    _save_config();
    // Without a MIDI system there is no MIDI In to reopen; start-up has said so once.
    if (ports().available()) {
        _open_input();
    }
}

void App::toggle_output(OutputSlot& slot) {
    const OutputRole& role = *slot.role;
    if (!slot.on.get()) {
        close_output(slot);
        _save_config();
        return;
    }
    const std::string name = trim(slot.name.get());
    if (!ports().available() && !offers(offered_port_names(), role.role, name)) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        slot.on.set(false);
        return;
    }
    if (name.empty() && role.empty_name_warning != nullptr) {
        host().show_warning(role.box_title, role.empty_name_warning);
        slot.on.set(false);
        return;
    }
    // The old port goes and the new one comes while nothing is being sent; the boxes wait
    // until the output thread may go on.
    std::optional<std::string> failure;
    playback_.change_outputs([&] {
        slot.close_quietly();
        if (!name.empty()) {
            try {
                slot.open(ports(), name);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
    });
    if (failure) {
        output_failed(slot, *failure);
        return;
    }
    _save_config();
}

void App::close_output(OutputSlot& slot) {
    playback_.change_outputs([&] { slot.close_quietly(); });
}

void App::output_failed(OutputSlot& slot, const std::string& reason) {
    host().show_error(slot.role->box_title, std::string(slot.role->open_failure) + "\n" + reason);
    slot.on.set(false);
}

void App::_toggle_sound() {
    toggle_output(rig_.output(PortRole::audio_out));
}

void App::_toggle_led() {
    toggle_output(rig_.output(PortRole::led_out));
}

} // namespace tarvelo
