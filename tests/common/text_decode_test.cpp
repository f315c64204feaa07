#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/shift_jis.h"
#include "common/text_decode.h"

namespace tarvelo {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

TEST(TextDecode, ByteOrderMarksAndUtf8DecideTheEncoding) {
    struct Case {
        std::vector<std::uint8_t> in;
        std::string text;
        TextEncoding encoding;
    };
    const std::vector<Case> cases = {
        {bytes({'a', 0xC3, 0xA9}), "a\xC3\xA9", TextEncoding::utf8},
        {bytes({0xEF, 0xBB, 0xBF, 'a'}), "a", TextEncoding::utf8_bom},
        // U+1F941 (a drum) as a surrogate pair, in both byte orders.
        {bytes({0xFF, 0xFE, 'a', 0, 0x3E, 0xD8, 0x41, 0xDD}), "a\xF0\x9F\xA5\x81",
         TextEncoding::utf16le_bom},
        {bytes({0xFE, 0xFF, 0, 'a', 0xD8, 0x3E, 0xDD, 0x41}), "a\xF0\x9F\xA5\x81",
         TextEncoding::utf16be_bom},
        // A lone surrogate and an odd last byte become U+FFFD.
        {bytes({0xFF, 0xFE, 0x00, 0xDC, 'b', 0, 'c'}),
         "\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         TextEncoding::utf16le_bom},
        // Not UTF-8: every byte a Windows-1252 character; unassigned 0x81 becomes U+FFFD.
        {bytes({'M', 0xF6, 0x80, 0x81, 0x93}), "M\xC3\xB6\xE2\x82\xAC\xEF\xBF\xBD\xE2\x80\x9C",
         TextEncoding::windows1252},
        // A UTF-8 mark before bytes that are no UTF-8.
        {bytes({0xEF, 0xBB, 0xBF, 0xE9}), "\xC3\xA9", TextEncoding::windows1252},
        {{}, "", TextEncoding::utf8},
    };
    for (const Case& c : cases) {
        const DecodedText d = decode_text(c.in);
        EXPECT_EQ(d.text, c.text) << encoding_name(c.encoding);
        EXPECT_EQ(d.encoding, c.encoding) << c.text;
    }
}

// The platform's converter: clean Shift-JIS, or nothing.
TEST(ShiftJis, ConvertsCleanBytesAndRefusesBrokenOnes) {
    struct Case {
        std::vector<std::uint8_t> in;
        std::optional<std::string> out;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {bytes({'a', 0x83, 0x68, 0x83, 0x89, 0x83, 0x80}), "a\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0"},
        // Half-width katakana are single bytes; 0x5C stays the backslash in code page 932.
        {bytes({0xC4, 0xDE, 0x5C}), "\xEF\xBE\x84\xEF\xBE\x9E\\"},
        {bytes({0x83, 0x68, 0x83}), std::nullopt}, // a pair cut off at the end
        {bytes({0x81, 0x20}), std::nullopt},       // no second byte of a pair
        {bytes({0x85, 0x40}), std::nullopt},       // a row without characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shift_jis_to_utf8(c.in), c.out) << c.out.value_or("(nothing)");
    }
}

// For files that Japanese tools may have written: UTF-8, UTF-16 by its mark, Shift-JIS where it
// is clean and reads as Japanese, Windows-1252 for the rest.
TEST(TextDecode, ShiftJisComesBeforeWindows1252WhereAsked) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> in;
        std::string text;
        TextEncoding encoding;
    };
    // "太鼓の達人" in Shift-JIS and in UTF-8.
    const std::vector<int> taiko = {0x91, 0xBE, 0x8C, 0xDB, 0x82, 0xCC, 0x92, 0x42, 0x90, 0x6C};
    const std::string taiko_utf8 = "\xE5\xA4\xAA\xE9\xBC\x93\xE3\x81\xAE\xE9\x81\x94\xE4\xBA\xBA";
    std::vector<std::uint8_t> marked = bytes({0xEF, 0xBB, 0xBF});
    marked.insert(marked.end(), taiko.begin(), taiko.end());
    const std::vector<Case> cases = {
        {"UTF-8", bytes({'a', 0xC3, 0xA9}), "a\xC3\xA9", TextEncoding::utf8},
        {"UTF-8 marked", bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), "\xC3\xA9", TextEncoding::utf8_bom},
        {"UTF-16 LE", bytes({0xFF, 0xFE, 0x53, 0x30}), "\xE3\x81\x93", TextEncoding::utf16le_bom},
        {"UTF-16 BE", bytes({0xFE, 0xFF, 0x30, 0x53}), "\xE3\x81\x93", TextEncoding::utf16be_bom},
        {"Shift-JIS", std::vector<std::uint8_t>(taiko.begin(), taiko.end()), taiko_utf8,
         TextEncoding::shift_jis},
        {"Shift-JIS after a UTF-8 mark", marked, taiko_utf8, TextEncoding::shift_jis},
        {"full-width letters", bytes({0x82, 0x60, 0x82, 0x61}), "\xEF\xBC\xA1\xEF\xBC\xA2",
         TextEncoding::shift_jis},
        // Windows-1252 that is broken Shift-JIS: "Caf\xE9", "D\xE9j\xE0 vu".
        {"cut-off pair", bytes({'C', 'a', 'f', 0xE9}), "Caf\xC3\xA9", TextEncoding::windows1252},
        {"no second byte", bytes({'D', 0xE9, 'j', 0xE0, ' ', 'v', 'u'}), "D\xC3\xA9j\xC3\xA0 vu",
         TextEncoding::windows1252},
        // Clean Shift-JIS that is no Japanese: half-width katakana alone ("\xD6yster"), a
        // user-defined character ("Mot\xF6rhead").
        {"half-width katakana", bytes({0xD6, 'y', 's'}), "\xC3\x96ys", TextEncoding::windows1252},
        {"user-defined", bytes({'M', 0xF6, 'r'}), "M\xC3\xB6r", TextEncoding::windows1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText d = decode_text(c.in, LegacyText::shift_jis_or_windows1252);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(encoding_name(d.encoding), encoding_name(c.encoding));
    }
    // Not asked for, Shift-JIS is read as Windows-1252, as always.
    EXPECT_EQ(decode_text(std::vector<std::uint8_t>(taiko.begin(), taiko.end())).encoding,
              TextEncoding::windows1252);
}

TEST(TextDecode, Utf8CheckRefusesMalformedForms) {
    // Alone, and amid runs of plain text long enough to be looked at eight bytes at a time,
    // the form standing across such an eight.
    for (const std::string pad : {"", "1234567", "0123456789abc"}) {
        for (const char* good : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF4\x8F\xBF\xBF"}) {
            EXPECT_TRUE(is_valid_utf8(pad + good + pad)) << pad << good;
        }
        for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82"}) {
            EXPECT_FALSE(is_valid_utf8(pad + bad + pad)) << pad << bad;
        }
    }
}

} // namespace
} // namespace tarvelo
