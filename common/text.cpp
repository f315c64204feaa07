#include "common/text.h"

#include <cstdio>

namespace tarvelo {

std::string trim(std::string_view text) {
    constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

std::string one_decimal(double v) {
    char buf[512]; // wide enough for any double in %.1f
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

} // namespace tarvelo
