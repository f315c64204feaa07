// The text helpers both programs read numbers and names with.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "common/text.h"

namespace tarvelo {
namespace {

TEST(WholeNumber, TheContractAsATable) {
    constexpr long long MAX = std::numeric_limits<long long>::max();
    constexpr long long MIN = std::numeric_limits<long long>::min();
    struct Case {
        const char* text;
        std::optional<long long> value; // nothing: no number
        bool clamped = false;
    };
    const Case cases[] = {
        {"8", 8},
        {" 8 \t", 8},
        {"+8", 8},
        {"-3", -3},
        {"0120", 120},
        {"-0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"8 8", std::nullopt},
        {"eight", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // an Arabic-Indic three is no ASCII digit
        {"9223372036854775807", MAX},
        {"-9223372036854775808", MIN},
        {"9223372036854775808", MAX, true},
        {"99999999999999999999999", MAX, true},
        {"-9223372036854775809", MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const auto got = parse_whole_number(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_EQ(got->value, *c.value);
            EXPECT_EQ(got->clamped, c.clamped);
        }
    }
}

TEST(DecimalText, ReadsAndWritesWhatTheFieldsHold) {
    EXPECT_EQ(parse_decimal(" 2.5 "), 2.5);
    EXPECT_EQ(parse_decimal("+0.5"), 0.5);
    EXPECT_EQ(parse_decimal("-1e1"), -10.0);
    for (const char* none : {"", "abc", "1.5x", "inf", "nan", "1e999"}) {
        EXPECT_FALSE(parse_decimal(none)) << none;
    }
    EXPECT_EQ(format_decimal(2.0), "2.0");
    EXPECT_EQ(format_decimal(0.1), "0.1");
    EXPECT_EQ(format_decimal(1e300), "1e+300");
    EXPECT_EQ(one_decimal(2.05), "2.0"); // the binary value lies just below 2.05
    EXPECT_EQ(one_decimal(83.0), "83.0");
}

TEST(TextCase, OnlyAsciiLettersAreLowered) {
    EXPECT_EQ(ascii_lower("Song.MID"), "song.mid");
    EXPECT_EQ(ascii_lower("\xC3\x84rger"), "\xC3\x84rger"); // UTF-8 passes unchanged
    EXPECT_EQ(trim(" \t x y \n"), "x y");
}

} // namespace
} // namespace tarvelo
