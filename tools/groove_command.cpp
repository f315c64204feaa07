#include "tools/commands.h"

namespace tarvelo::cli {

int groove_command(const std::vector<std::string>&) { return 1; }

} // namespace tarvelo::cli
