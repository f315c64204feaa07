#pragma once

#include <string>
#include <vector>

namespace tarvelo::cli {

// Each command takes the arguments after its name and returns the exit status.
int chart_command(const std::vector<std::string>& args);
int groove_command(const std::vector<std::string>& args);
int history_command(const std::vector<std::string>& args);
int songs_command(const std::vector<std::string>& args);
int notation_command(const std::vector<std::string>& args);

} // namespace tarvelo::cli
