#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// File names on POSIX systems are bytes and need not be UTF-8, but JSON text must be. A name
// is kept in JSON text unchanged where it is valid UTF-8; otherwise each byte that is no part
// of a valid UTF-8 sequence (always 0x80-0xFF) becomes the private-use character
// U+10FE00 + byte (U+10FE80-U+10FEFF, characters no keyboard makes and no font draws), and
// every valid sequence stays as it is.
std::string escape_invalid_utf8(std::string_view bytes);

// The bytes escape_invalid_utf8 made the text from: the escapes turned back into their bytes
// where that is what escaping the result gives again; any other text (every valid name that
// does not read as such an escape) comes back unchanged.
std::string unescape_invalid_utf8(std::string_view text);

} // namespace tarvelo
