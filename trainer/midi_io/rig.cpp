#include "trainer/midi_io/rig.h"

#include <string>

namespace tarvelo {

Rig::Rig(const Clock& clock, OutputPump* pump, std::function<void()> on_thread_start)
    : keyboard(evq, clock), kit(evq, clock), simulator(evq, clock),
      output_scheduler(clock,
                       pump != nullptr ? OutputScheduler::Mode::pumped
                                       : OutputScheduler::Mode::own_thread,
                       std::move(on_thread_start)),
      pump_(pump) {
    if (pump_ != nullptr) {
        pump_->attach(&output_scheduler);
    }
    // Built once and never resized: the widgets keep the addresses of the slots' values.
    outputs.reserve(OUTPUT_ROLES.size());
    for (const OutputRole& role : OUTPUT_ROLES) {
        outputs.emplace_back(role);
    }
}

Rig::~Rig() {
    shut_down();
    if (pump_ != nullptr) {
        pump_->attach(nullptr);
    }
}

OutputSlot& Rig::output(PortRole role) {
    return entry_of_role(outputs, role, [](const OutputSlot& slot) { return slot.role->role; });
}

const OutputSlot& Rig::output(PortRole role) const {
    return const_cast<Rig*>(this)->output(role);
}

std::vector<OutputDestination> Rig::destinations() const {
    std::vector<OutputDestination> out;
    for (const OutputSlot& slot : outputs) {
        if (const auto to = slot.destination()) {
            out.push_back(*to);
        }
    }
    return out;
}

void Rig::all_notes_off() {
    for (OutputSlot& slot : outputs) {
        slot.all_notes_off();
    }
}

PortChoice Rig::port_names() const {
    PortChoice names{{PortRole::midi_in, kit.in_port_name}};
    for (const OutputSlot& slot : outputs) {
        names[slot.role->role] = slot.name.get();
    }
    return names;
}

void Rig::set_port_names(const PortChoice& names) {
    const auto name_of = [&names](PortRole role) {
        const auto it = names.find(role);
        return it == names.end() ? std::string() : it->second;
    };
    kit.in_port_name = name_of(PortRole::midi_in);
    for (OutputSlot& slot : outputs) {
        slot.name.set(name_of(slot.role->role));
    }
}

void Rig::shut_down() {
    simulator.shut_down();
    output_scheduler.shut_down();
    kit.close_quietly();
}

} // namespace tarvelo
