#pragma once

namespace tarvelo {

// A window program on Windows has no console of its own; started from one (a command prompt),
// it writes its console lines there. Elsewhere, and without such a console, nothing changes.
void attach_parent_console();

} // namespace tarvelo
