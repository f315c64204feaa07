// Search over the index's names: case and Latin accents folded, every word found somewhere.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/library/library_search.h"

namespace tarvelo::library {
namespace {

// Checks the search in steps: the folding that turns names into plain lower-case text, the
// matching of a query's words against one song, and last the filter over a list of songs.
TEST(LibrarySearch, FoldsCaseAndLatinAccents) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // A hex escape takes in every hex digit that follows it, so a letter such as E right after one
    // is written as \x45. One letter may fold to two, as ß does to ss.
    const Case cases[] = {
        {"Beyonc\xC3\xA9", "beyonce"},
        {"M\xC3\x96TLEY CR\xC3\x9C\x45", "motley crue"},
        {"Stra\xC3\x9F\x65", "strasse"},
        {"\xC3\x86on \xC5\x81\xC3\xB3\x64\xC5\xBA", "aeon lodz"},
        {"\xC3\x97 \xE2\x80\x94 \xE6\x97\xA5", "\xC3\x97 \xE2\x80\x94 \xE6\x97\xA5"}, // kept
        {"bad \xC3 byte \xFF", "bad \xC3 byte \xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_for_search(c.text), c.folded) << c.text;
    }
}

TEST(LibrarySearch, EveryWordIsFoundInOneOfTheNames) {
    SongRecord s;
    s.title = "Caf\xC3\xA9 Nights";
    s.artist = "The Ann\xC3\xA9\x65s";
    s.album = "First Light";
    s.genre = "Progressive Metal";
    s.charter = "Bo";
    // These words stand in no other field, so the queries "hidden" and "reason" can fail to match
    // only if key and reason are not searched.
    s.key = "Pack/hidden-word";
    s.reason = "reason-word";
    struct Case {
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"", true},           {"cafe", true},        {"ANNEES", true},   {"light", true},
        {"metal", true},      {"bo", true},          {"cafe metal", true}, {"  cafe  ", true},
        {"cafe jazz", false}, {"hidden", false},     {"reason", false},  {"nights cafe", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_search(s, c.query), c.found) << c.query;
    }
    SongRecord other = s;
    other.title = "Other";
    const auto found = search_songs({other, s}, "caf\xC3\xA9");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, s.title);
}

} // namespace
} // namespace tarvelo::library
