/*
 * Text helpers that trim, lower-case, parse and format numbers. Both parsers work on a trimmed
 * local copy through a view, and return nothing unless the whole remaining text is a number.
 */
#include "common/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tarvelo {

std::string trim(std::string_view text) {
    constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(WHITE_SPACE);
    // Empty or all white space; past this point the search from the end must find a character.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

std::optional<WholeNumber> parse_whole_number(std::string_view text) {
    const std::string t = trim(text);
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, so that the lowest long long is reachable too.
    constexpr long long LOWEST = std::numeric_limits<long long>::min();
    long long value = 0;
    bool clamped = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 still fits and gives LOWEST, while 9 clamps. The loop
        // then goes on, so that a later non-digit still rejects the text.
        if (clamped || value < (LOWEST + digit) / 10) {
            clamped = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // LOWEST has no positive counterpart, so +9223372036854775808 counts as clamped although
        // the loop could hold it.
        if (clamped || value == LOWEST) {
            return WholeNumber{std::numeric_limits<long long>::max(), true};
        }
        return WholeNumber{-value, false};
    }
    return WholeNumber{clamped ? LOWEST : value, clamped};
}

std::optional<double> parse_decimal(std::string_view text) {
    const std::string t = trim(text);
    std::string_view number = t;
    // from_chars takes a leading minus but no plus.
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    if (number.empty()) {
        return std::nullopt;
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // from_chars stops at the first character that does not fit, so the end pointer is what
    // rejects "1.5x"; isfinite rejects "inf" and "nan", which it parses.
    if (ec != std::errc{} || ptr != number.data() + number.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::string format_decimal(double v) {
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc{} ? ptr : buf);
    // Whole values can come out as bare digits: 2.0 gives "2" and becomes "2.0", while "1e+300"
    // stays as it is.
    if (s.find_first_of(".eEn") == std::string::npos) { // n: inf/nan never reach here
        s += ".0";
    }
    return s;
}

std::string one_decimal(double v) {
    // The largest double has 309 digits before the point.
    char buf[512]; // wide enough for any double in %.1f
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

} // namespace tarvelo
