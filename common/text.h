#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The text without the white space (space, tab, line breaks, form feed, vertical tab) at both ends.
std::string trim(std::string_view text);

// The text with A-Z turned into a-z; every other byte stays, so UTF-8 passes through unchanged.
std::string ascii_lower(std::string_view text);
constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A whole decimal number read from text.
struct WholeNumber {
    long long value = 0;
    // The digits named a number beyond long long; value is the nearest end of its range.
    bool clamped = false;
};

// Reads a whole decimal number. The contract: white space at both ends is ignored; then an
// optional sign, '+' or '-', and one or more ASCII digits 0-9, nothing else. A fraction, an
// exponent, a second sign, blanks inside, other digits or an empty text are no number. Leading
// zeros are fine ("0120" is 120). Beyond the range of long long the number comes back clamped,
// and the caller decides whether that still counts as a number.
std::optional<WholeNumber> parse_whole_number(std::string_view text);

// A decimal number read from text: white space at both ends ignored, an optional '+' or '-',
// then a number in plain or exponent form. Infinities, NaN and anything else give nothing.
std::optional<double> parse_decimal(std::string_view text);

// The shortest text that reads back as the same double, always with a point or an exponent
// (2.0, 0.5, 1e+300).
std::string format_decimal(double v);

// The number with exactly one digit after the point, as the status lines show seconds.
std::string one_decimal(double v);

} // namespace tarvelo
