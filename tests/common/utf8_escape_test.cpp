#include "common/utf8_escape.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvelo {
namespace {

// U+10FE00 + byte, as UTF-8.
std::string escape_of(unsigned char byte) {
    const char32_t cp = 0x10FE00 + byte;
    return {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
}

TEST(Utf8Escape, ValidTextStaysAsItIs) {
    const std::vector<std::string> valid = {
        "",
        "groove.mid",
        "Caf\xC3\xA9 \xE2\x99\xAA",        // two- and three-byte characters
        "\xF0\x9F\xA5\x81 drums",          // beyond U+FFFF
        "\xEF\xBF\xBD replaced",           // U+FFFD itself
        escape_of(0xC3) + escape_of(0xA9), // escapes of a valid sequence are no escape
        "x" + escape_of(0x41),             // an escape of a byte below 0x80 is none either
    };
    for (const std::string& text : valid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(escape_invalid_utf8(text), text);
        EXPECT_EQ(unescape_invalid_utf8(text), text);
    }
}

// Each byte of an invalid sequence becomes its escape, every valid sequence around it stays,
// and the escaped text is valid UTF-8 that JSON keeps and gives back.
TEST(Utf8Escape, InvalidBytesAreEscapedOneByOneAndComeBack) {
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"song \xFF", "song " + escape_of(0xFF)},
        {"\x80\xBF", escape_of(0x80) + escape_of(0xBF)},                       // lone continuations
        {"\xC3(", escape_of(0xC3) + "("},                                      // cut-off sequence
        {"\xC0\x80", escape_of(0xC0) + escape_of(0x80)},                       // overlong NUL
        {"\xED\xA0\x80", escape_of(0xED) + escape_of(0xA0) + escape_of(0x80)}, // a surrogate
        {"\xF4\x90\x80\x80", escape_of(0xF4) + escape_of(0x90) + escape_of(0x80) + escape_of(0x80)},
        {"Caf\xE9 \xC3\xA9", "Caf" + escape_of(0xE9) + " \xC3\xA9"}, // Latin-1 beside UTF-8
        {"\xE2\x99", escape_of(0xE2) + escape_of(0x99)},             // cut off at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(escape_invalid_utf8(c.bytes), c.escaped);
        const std::string through_json =
            nlohmann::json::parse(nlohmann::json(c.escaped).dump(-1, ' ', true)).get<std::string>();
        EXPECT_EQ(unescape_invalid_utf8(through_json), c.bytes);
    }
}

} // namespace
} // namespace tarvelo
