#pragma once

#include <optional>
#include <string>

#include "common/app_dirs.h"

namespace tarvelo {

// A program that keeps its settings in the user's folder while its own folder holds a settings
// file named file_name (a copy on a read-only share, settings an administrator prepared): as
// long as the user's folder has no such file, the one beside the program, copied byte for
// byte, becomes the user's first settings. The program's folder is only read. Gives the console
// line that says so when the copy was made; nothing otherwise (also when it fails).
std::optional<std::string> adopt_program_settings(const AppDirs& dirs,
                                                  const std::string& file_name);

} // namespace tarvelo
