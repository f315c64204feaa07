#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// The text without the white space (space, tab, line breaks, form feed, vertical tab) at both ends.
std::string trim(std::string_view text);

// The number with exactly one digit after the point, as the status lines show seconds.
std::string one_decimal(double v);

} // namespace tarvelo
