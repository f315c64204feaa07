#include "common/text_decode.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/shift_jis.h"

namespace tarvelo {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; its five unassigned bytes there become
// U+FFFD.
constexpr std::array<char32_t, 32> CP1252_HIGH = {
    0x20AC,      REPLACEMENT, 0x201A, 0x0192, 0x2026,      0x2020,      0x2021,      0x02C6,
    0x2030,      0x0160,      0x2039, 0x0152, REPLACEMENT, 0x017D,      REPLACEMENT, REPLACEMENT,
    REPLACEMENT, 0x2018,      0x2019, 0x201C, 0x201D,      0x2022,      0x2013,      0x2014,
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153,      REPLACEMENT, 0x017E,      0x0178,
};

std::string from_windows1252(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const std::uint8_t b : bytes) {
        append_utf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string from_utf16(std::span<const std::uint8_t> bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        return little_endian ? char32_t(bytes[i] | (bytes[i + 1] << 8))
                             : char32_t((bytes[i] << 8) | bytes[i + 1]);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u < 0xE000 ? REPLACEMENT : u);
    }
    if (i < bytes.size()) {
        append_utf8(out, REPLACEMENT);
    }
    return out;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
    if (bytes.size() < mark.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const std::uint8_t b : mark) {
        if (bytes[i++] != b) {
            return false;
        }
    }
    return true;
}

// Text that is no UTF-8 and bears no UTF-16 mark.
DecodedText from_legacy(std::span<const std::uint8_t> bytes, LegacyText legacy) {
    if (legacy == LegacyText::shift_jis_or_windows1252) {
        if (auto text = shift_jis_to_utf8(bytes); text && reads_as_japanese(*text)) {
            return {std::move(*text), TextEncoding::shift_jis};
        }
    }
    return {from_windows1252(bytes), TextEncoding::windows1252};
}

// The code points of well-formed UTF-8.
template <class Visit> void each_code_point(std::string_view utf8, Visit visit) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        }
        visit(c);
        i += extra + 1;
    }
}

} // namespace

bool reads_as_japanese(std::string_view utf8) {
    bool japanese = false;
    bool foreign = false;
    each_code_point(utf8, [&](char32_t c) {
        japanese = japanese || (c >= 0x3000 && c < 0x3100) || (c >= 0x4E00 && c < 0xA000) ||
                   (c >= 0xFF01 && c < 0xFF5F);
        foreign = foreign || (c >= 0x80 && c < 0xA0) || (c >= 0xE000 && c < 0xF900);
    });
    return japanese && !foreign;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII, most of any text, eight bytes at a time.
        constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
        for (std::uint64_t eight = 0; i + sizeof eight <= bytes.size(); i += sizeof eight) {
            std::memcpy(&eight, bytes.data() + i, sizeof eight);
            if ((eight & HIGH_BITS) != 0) {
                break;
            }
        }
        if (i == bytes.size()) {
            break;
        }
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, its own value bits and the
        // lowest value that needs that many bytes (anything lower is an overlong form).
        std::size_t extra = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
        } else {
            return false;
        }
        constexpr std::array<char32_t, 4> LOWEST = {0, 0x80, 0x800, 0x10000};
        char32_t c = b & (0x3F >> extra);
        if (i + extra >= bytes.size()) {
            return false; // cut off at the end
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<std::uint8_t>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (c < LOWEST[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

DecodedText decode_text(std::span<const std::uint8_t> bytes, LegacyText legacy) {
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) {
        const auto rest = bytes.subspan(3);
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        // A mark followed by something else than UTF-8 is read like a file without one.
        if (is_valid_utf8(text)) {
            return {std::string(text), TextEncoding::utf8_bom};
        }
        return from_legacy(rest, legacy);
    }
    if (starts_with(bytes, {0xFF, 0xFE})) {
        return {from_utf16(bytes.subspan(2), true), TextEncoding::utf16le_bom};
    }
    if (starts_with(bytes, {0xFE, 0xFF})) {
        return {from_utf16(bytes.subspan(2), false), TextEncoding::utf16be_bom};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (is_valid_utf8(text)) {
        return {std::string(text), TextEncoding::utf8};
    }
    return from_legacy(bytes, legacy);
}

std::string_view encoding_name(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        return "UTF-8";
    case TextEncoding::utf8_bom:
        return "UTF-8 with byte order mark";
    case TextEncoding::utf16le_bom:
        return "UTF-16 (little-endian)";
    case TextEncoding::utf16be_bom:
        return "UTF-16 (big-endian)";
    case TextEncoding::shift_jis:
        return "Shift-JIS";
    case TextEncoding::windows1252:
        return "Windows-1252";
    }
    return "UTF-8";
}

} // namespace tarvelo
