#include <exception>
#include <optional>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/midi_io/port_names.h"
#include "trainer/settings/config.h"

namespace tarvelo {

RouteFilters App::route_filters() const {
    return RouteFilters{play_mode_from_text(play_mode.get()), drum_tracks, muted_tracks,
                        muted_notes, lane_mute_affects_led.get()};
}

OutputPlan App::output_plan() const {
    OutputPlan plan{chart ? &chart->full_events : nullptr,
                    transport.timing,
                    route_filters(),
                    rig.destinations(),
                    std::nullopt,
                    {}};
    if (loop_run.active) {
        plan.until = loop_run.span.to;
        plan.clicks = loop_run.clicks;
    }
    return plan;
}

void App::sync_outputs() {
    output_scheduler.update(output_plan());
}

bool App::_should_send(const midi::Message& msg, int track_index) const {
    return should_send(msg, track_index, route_filters());
}

midi::Message App::_normalize_msg(const midi::Message& msg) const {
    return normalize_msg(msg);
}

midi::Message App::_map_outgoing_drum_note(const midi::Message& msg, int track_index) const {
    return map_outgoing_drum_note(msg, track_index, drum_tracks);
}

void App::_refresh_ports() {
    if (!ports().available()) {
        rig.set_port_names(PortChoice{});
        return;
    }
    const std::vector<std::string> ins = ports().input_names();
    const std::vector<std::string> outs = ports().output_names();
    host().console("Available MIDI In ports: " + quoted_name_list(ins));
    host().console("Available MIDI Out ports: " + quoted_name_list(outs));
    rig.set_port_names(choose_port_names(ins, outs, kept_port_names()));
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
    if (const InputPort* open = rig.kit.in_port()) {
        try {
            host().console("Closing previous MIDI In: " + open->description());
        } catch (...) {
        }
        rig.kit.close_quietly();
    }
    const std::string name = trim(in_port_name);
    if (name.empty()) {
        host().console("No MIDI In port configured.");
        return;
    }
    host().console("Opening MIDI In: " + name);
    try {
        rig.kit.open(ports(), name);
    } catch (const std::exception& e) {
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

void App::switch_output(OutputSlot& slot) {
    const OutputRole& role = *slot.role;
    if (!slot.on.get()) {
        {
            auto held = output_scheduler.hold();
            slot.close_quietly();
            output_scheduler.set_plan(output_plan(), held);
        }
        _save_config();
        return;
    }
    if (!ports().available()) {
        host().show_error("MIDI", MIDI_UNAVAILABLE_TEXT);
        slot.on.set(false);
        return;
    }
    const std::string name = trim(slot.name.get());
    if (name.empty() && role.empty_name_warning != nullptr) {
        host().show_warning(role.box_title, role.empty_name_warning);
        slot.on.set(false);
        return;
    }
    // The old port goes and the new one comes while nothing is being sent; the boxes wait
    // until the output thread may go on.
    std::optional<std::string> failure;
    {
        auto held = output_scheduler.hold();
        slot.close_quietly();
        if (!name.empty()) {
            try {
                slot.open(ports(), name);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        output_scheduler.set_plan(output_plan(), held);
    }
    if (failure) {
        host().show_error(role.box_title, std::string(role.open_failure) + "\n" + *failure);
        slot.on.set(false);
        return;
    }
    _save_config();
}

void App::_toggle_sound() {
    switch_output(rig.output(PortRole::audio_out));
}

void App::_toggle_led() {
    switch_output(rig.output(PortRole::led_out));
}

} // namespace tarvelo
