#include "trainer/app/bound.h"

#include "common/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvelo {

std::optional<long long> parse_whole_number(const std::string& text) {
    std::string t = trim(text);
    if (!t.empty() && t[0] == '+') {
        t.erase(0, 1);
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            return std::nullopt;
        }
    }
    if (t.empty()) {
        return std::nullopt;
    }
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> parse_decimal(const std::string& text) {
    std::string t = trim(text);
    if (!t.empty() && t[0] == '+') {
        t.erase(0, 1);
    }
    if (t.empty()) {
        return std::nullopt;
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || ptr != t.data() + t.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::string format_decimal(double v) {
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc{} ? ptr : buf);
    if (s.find_first_of(".eEn") == std::string::npos) { // n: inf/nan never reach here
        s += ".0";
    }
    return s;
}

} // namespace tarvelo
