#include "trainer/midi_io/port_roles.h"

namespace tarvelo {

const PortRoleInfo& port_role(PortRole role) {
    return entry_of_role(PORT_ROLES, role, [](const PortRoleInfo& info) { return info.role; });
}

} // namespace tarvelo
