#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(TextDecode, Utf8CheckRefusesMalformedForms) {
    for (const char* good : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(is_valid_utf8(good)) << good;
    }
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
}

} // namespace
} // namespace tarvelo
