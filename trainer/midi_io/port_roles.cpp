#include "trainer/midi_io/port_roles.h"

#include <stdexcept>

namespace tarvelo {

const PortRoleInfo& port_role(PortRole role) {
    for (const PortRoleInfo& info : PORT_ROLES) {
        if (info.role == role) {
            return info;
        }
    }
    throw std::logic_error("a port role without its entry");
}

} // namespace tarvelo
