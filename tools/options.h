#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::cli {

using Options = std::map<std::string, std::string>;

// The "--name value" pairs after a command: every name known and given once, every required
// one present. Nothing, with the reason on stderr, when the line is malformed.
std::optional<Options> parse_options(const std::vector<std::string>& args,
                                     std::initializer_list<const char*> known,
                                     std::initializer_list<const char*> required);

} // namespace tarvelo::cli
