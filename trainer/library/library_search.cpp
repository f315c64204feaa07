/*
 * Folds song fields and queries to plain lower-case letters and tests whether a song holds every
 * word of a query. fold_for_search is applied to both sides, so the comparison itself is a plain
 * byte search. search_text joins a song's folded fields, and has_every_word looks the words up in
 * that text, expecting both arguments folded already.
 */
#include "trainer/library/library_search.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace tarvelo::library {

namespace {

// U+00C0-U+00FF; an entry of "" keeps the character (the signs × and ÷).
constexpr std::array<const char*, 64> LATIN_1 = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
};

// U+0100-U+017F by ranges of one base letter.
struct Range {
    char32_t last;
    const char* letter;
};
// Each entry covers the code points after the one before it, up to its own last, so the entries
// must stay in ascending order: U+0142 passes 0x138 and stops at 0x142, "l".
constexpr Range EXTENDED_A[] = {
    {0x105, "a"}, {0x10D, "c"}, {0x111, "d"},  {0x11B, "e"}, {0x123, "g"}, {0x127, "h"},
    {0x131, "i"}, {0x133, "ij"}, {0x135, "j"}, {0x138, "k"}, {0x142, "l"}, {0x14B, "n"},
    {0x151, "o"}, {0x153, "oe"}, {0x159, "r"}, {0x161, "s"}, {0x167, "t"}, {0x173, "u"},
    {0x175, "w"}, {0x178, "y"}, {0x17E, "z"},  {0x17F, "s"},
};

const char* fold_letter(char32_t c) {
    if (c >= 0xC0 && c <= 0xFF) {
        const char* f = LATIN_1[c - 0xC0];
        return *f != '\0' ? f : nullptr;
    }
    if (c >= 0x100 && c <= 0x17F) {
        for (const Range& r : EXTENDED_A) {
            if (c <= r.last) {
                return r.letter;
            }
        }
    }
    return nullptr;
}

} // namespace

std::string fold_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Two-byte sequences C3 xx and C4/C5 xx hold U+00C0-U+017F.
        if (b >= 0xC3 && b <= 0xC5 && i + 1 < text.size()) {
            const auto b2 = static_cast<unsigned char>(text[i + 1]);
            if ((b2 & 0xC0) == 0x80) {
                // "É" is C3 89: 3 shifted by six bits plus 9 gives 0xC9, entry 9 of LATIN_1, "e".
                const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (b2 & 0x3F);
                if (const char* f = fold_letter(c)) {
                    out += f;
                    i += 2;
                    continue;
                }
            }
        }
        // Goes on by one byte even inside a longer sequence: a continuation byte lies below C0, so
        // it is never mistaken for a lead byte.
        out += ascii_lower(text[i]);
        ++i;
    }
    return out;
}

std::string search_text(const SongRecord& song) {
    // The line breaks keep a word from matching across the end of one field and the start of the
    // next.
    return fold_for_search(song.title) + '\n' + fold_for_search(song.artist) + '\n' +
           fold_for_search(song.album) + '\n' + fold_for_search(song.genre) + '\n' +
           fold_for_search(song.charter);
}

bool has_every_word(std::string_view text, std::string_view folded_query) {
    std::size_t from = 0;
    while (from < folded_query.size()) {
        // Without a further space, find gives npos; the minimum ends the last word at the query's
        // end. Doubled spaces make empty words, which are passed over.
        const std::size_t space = std::min(folded_query.find(' ', from), folded_query.size());
        if (space > from && text.find(folded_query.substr(from, space - from)) == std::string::npos) {
            return false;
        }
        from = space + 1;
    }
    return true;
}

bool matches_search(const SongRecord& song, std::string_view query) {
    return has_every_word(search_text(song), fold_for_search(query));
}

std::vector<SongRecord> search_songs(std::vector<SongRecord> songs, std::string_view query) {
    const std::string folded = fold_for_search(query);
    std::erase_if(songs,
                  [&](const SongRecord& s) { return !has_every_word(search_text(s), folded); });
    return songs;
}

} // namespace tarvelo::library
