#include "common/utf8_escape.h"

#include <cstddef>
#include <cstdint>

namespace tarvelo {

namespace {

constexpr char32_t ESCAPE_BASE = 0x10FE00;

// The length of the valid UTF-8 sequence at the start of s (no overlong forms, no surrogates,
// nothing beyond U+10FFFF), 0 where none starts there.
std::size_t valid_sequence(std::string_view s, char32_t* code_point) {
    const auto b = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    *code_point = cp;
    return length;
}

void append_utf8(std::string& out, char32_t cp) {
    // Only the escapes are written here: four-byte characters.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

} // namespace

std::string escape_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        const std::size_t n = valid_sequence(bytes, &cp);
        if (n == 0) {
            append_utf8(out, ESCAPE_BASE + static_cast<std::uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
        } else {
            out += bytes.substr(0, n);
            bytes.remove_prefix(n);
        }
    }
    return out;
}

std::string unescape_invalid_utf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    bool escaped = false;
    for (std::string_view rest = text; !rest.empty();) {
        char32_t cp = 0;
        const std::size_t n = valid_sequence(rest, &cp);
        if (n == 0) {
            return std::string(text); // no text escape_invalid_utf8 writes
        }
        if (cp >= ESCAPE_BASE + 0x80 && cp <= ESCAPE_BASE + 0xFF) {
            bytes += static_cast<char>(cp - ESCAPE_BASE);
            escaped = true;
        } else {
            bytes += rest.substr(0, n);
        }
        rest.remove_prefix(n);
    }
    // Escapes that stand for bytes of a valid sequence were no escapes: such a name was
    // written as it is.
    if (!escaped || escape_invalid_utf8(bytes) != text) {
        return std::string(text);
    }
    return bytes;
}

} // namespace tarvelo
