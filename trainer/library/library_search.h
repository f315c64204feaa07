#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trainer/library/song_record.h"

namespace tarvelo::library {

// The text as search compares it: ASCII letters in lower case, and the Latin letters of
// U+00C0-U+017F (Latin-1 and Latin Extended-A) as their plain lower-case letters ("É" "e",
// "ß" "ss", "Æ" "ae", "Ł" "l"). Every other character, and any byte that is no valid UTF-8,
// stays as it is.
std::string fold_for_search(std::string_view text);

// The song's title, artist, album, genre and charter, folded, one line each: what a query is
// looked for in (kept once per song where many queries follow).
std::string search_text(const SongRecord& song);

// Whether every word of a folded query (split at spaces) is found in the text.
bool has_every_word(std::string_view text, std::string_view folded_query);

// Whether every word of the query (split at spaces, folded) is found in the song's title,
// artist, album, genre or charter, folded the same way. An empty query matches every song.
bool matches_search(const SongRecord& song, std::string_view query);

// The songs that match the query, in their order.
std::vector<SongRecord> search_songs(std::vector<SongRecord> songs, std::string_view query);

} // namespace tarvelo::library
