#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo {

// How the bytes of a text file were read.
enum class TextEncoding { utf8, utf8_bom, utf16le_bom, utf16be_bom, windows1252 };

struct DecodedText {
    std::string text; // UTF-8, without a byte order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// The bytes of a text file written by someone else's tool, as UTF-8: a UTF-8 or UTF-16 byte order
// mark says the encoding; without one, valid UTF-8 is taken as it is and anything else is read
// as Windows-1252, the encoding older Windows tools wrote, in which every byte is a character.
// Broken UTF-16 (a lone surrogate, an odd last byte) becomes U+FFFD. Never fails.
DecodedText decode_text(std::span<const std::uint8_t> bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// "UTF-8", "UTF-16 (little-endian)", "Windows-1252", ...
std::string_view encoding_name(TextEncoding encoding);

} // namespace tarvelo
