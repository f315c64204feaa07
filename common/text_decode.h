#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo {

// How the bytes of a text file were read.
enum class TextEncoding { utf8, utf8_bom, utf16le_bom, utf16be_bom, shift_jis, windows1252 };

// What text that is neither UTF-8 nor marked as UTF-16 may be besides Windows-1252.
enum class LegacyText {
    windows1252,
    // Shift-JIS where the bytes are clean Shift-JIS and read as Japanese text (see
    // reads_as_japanese), as Japanese tools write; else Windows-1252.
    shift_jis_or_windows1252,
};

struct DecodedText {
    std::string text; // UTF-8, without a byte order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// The bytes of a text file written by someone else's tool, as UTF-8: a UTF-8 or UTF-16 byte order
// mark says the encoding; without one, valid UTF-8 is taken as it is and anything else is read
// as Windows-1252, the encoding older Windows tools wrote, in which every byte is a character.
// Broken UTF-16 (a lone surrogate, an odd last byte) becomes U+FFFD. Never fails.
DecodedText decode_text(std::span<const std::uint8_t> bytes,
                        LegacyText legacy = LegacyText::windows1252);

// Whether UTF-8 text decoded from Shift-JIS is Japanese rather than Windows-1252 text that
// happens to be well-formed Shift-JIS too: it holds kana, kanji or full-width letters (which
// take two bytes in Shift-JIS), and nothing from the user-defined or control ranges. Half-width
// katakana alone does not count: those bytes are the accented capitals of Windows-1252.
bool reads_as_japanese(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// "UTF-8", "UTF-16 (little-endian)", "Windows-1252", ...
std::string_view encoding_name(TextEncoding encoding);

} // namespace tarvelo
