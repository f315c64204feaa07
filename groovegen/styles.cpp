/*
 * Answers what a genre text selects: its kick rows, its cymbal settings and its tempo range. One
 * table holds it all, and style_for is the only search through it, so the public lookups agree on
 * case and on the fallback to rock. The tables are compile-time constants, so the spans handed out
 * stay valid for the whole run. The choose functions and the default tempo add a uniform draw on
 * top of those lookups.
 */
#include "groovegen/styles.h"

#include "common/text.h"

namespace tarvelo::groovegen {

namespace {

// Each group of four is one beat, and kick_row checks the rows while compiling, so a row with a
// step too few doesn't build. The second row here kicks on steps 0, 2, 5, 6, 8, 10, 13 and 14,
// counted from 0.
constexpr std::array<KickPattern, 3> METAL_KICKS = {kick_row("x.x. x.x. x.x. x.x."),
                                                    kick_row("x.x. .xx. x.x. .xx."),
                                                    kick_row("x... ..x. x.x. x.x.")};
constexpr std::array<KickPattern, 3> FUNK_KICKS = {kick_row("..x. .x.. x... .x.."),
                                                   kick_row("x... .x.. ..x. .x.."),
                                                   kick_row("..x. x... .x.. x...")};
constexpr std::array<KickPattern, 3> JAZZ_KICKS = {kick_row("x... .... x... ...."),
                                                   kick_row(".... x... .... x..."),
                                                   kick_row("..x. .... ..x. ....")};
// The last row kicks on every beat: steps 0, 4, 8 and 12.
constexpr std::array<KickPattern, 3> POP_KICKS = {kick_row("x... ..x. .... ..x."),
                                                  kick_row("x... ..x. .x.. ..x."),
                                                  kick_row("x... x... x... x...")};
constexpr std::array<KickPattern, 3> PUNK_KICKS = {kick_row("x... ..x. x... ..x."),
                                                   kick_row("x... x... x... x..."),
                                                   kick_row("x... .x.. x... .x..")};
// None of these rows kicks on step 0; the first has its kicks on steps 4 and 12, the second and
// fourth beats.
constexpr std::array<KickPattern, 3> REGGAE_KICKS = {kick_row(".... x... .... x..."),
                                                     kick_row(".... x... ..x. ...."),
                                                     kick_row("..x. .... ..x. ....")};
// Four rows, so each is drawn a quarter of the time, against a third in the other genres. All of
// them start with a kick on step 0.
constexpr std::array<KickPattern, 4> ROCK_KICKS = {
    kick_row("x... ..x. .... x..."), kick_row("x... .x.. x... .x.."),
    kick_row("x... x... ..x. ...."), kick_row("x... ..xx .... x...")};

// The middle number is the distance between cymbal steps: 1 gives up to 16 strokes in a bar, 2
// gives up to 8.
constexpr std::array<HiHatMode, 3> METAL_HATS = {
    HiHatMode{"hihat", 1, 0.05}, HiHatMode{"hihat", 2, 0.10}, HiHatMode{"ride", 2, 0.05}};
constexpr std::array<HiHatMode, 2> FUNK_HATS = {HiHatMode{"hihat", 1, 0.25},
                                                HiHatMode{"hihat", 2, 0.30}};
// Both entries keep the ride in eighths, so the draw never changes the cymbal or its spacing. It
// still takes output from the generator.
constexpr std::array<HiHatMode, 2> JAZZ_HATS = {HiHatMode{"ride", 2, 0.10},
                                                HiHatMode{"ride", 2, 0.15}};
constexpr std::array<HiHatMode, 3> POP_HATS = {
    HiHatMode{"hihat", 2, 0.20}, HiHatMode{"hihat", 2, 0.10}, HiHatMode{"ride", 2, 0.05}};
constexpr std::array<HiHatMode, 2> PUNK_HATS = {HiHatMode{"hihat", 2, 0.05},
                                                HiHatMode{"hihat", 2, 0.10}};
constexpr std::array<HiHatMode, 2> REGGAE_HATS = {HiHatMode{"hihat", 2, 0.25},
                                                  HiHatMode{"hihat", 2, 0.35}};
// Repeating or adding an entry shifts the odds, as each counts equally: the ride comes up in one
// phrase of three.
constexpr std::array<HiHatMode, 3> ROCK_HATS = {
    HiHatMode{"hihat", 2, 0.15}, HiHatMode{"hihat", 1, 0.05}, HiHatMode{"ride", 2, 0.10}};

// What one genre name selects. The blast family has only its tempo range of its own; asked for
// kick rows or hi-hat entries it gets the rock ones, like every unnamed text.
struct GenreStyle {
    // Must be lower case, because style_for compares it with a lower-cased text.
    std::string_view name;
    // A view of one of the arrays above, which may differ in length. It must not be empty, since
    // pick needs at least one entry.
    std::span<const KickPattern> kicks;
    std::span<const HiHatMode> hats;
    TempoRange tempo;
};

// Rock has to stay last: style_for returns the last entry for a text that matches no name. The
// order of the others is free as long as names are unique.
constexpr std::array<GenreStyle, 10> STYLES = {{
    {"metal", METAL_KICKS, METAL_HATS, {160, 210}},
    {"funk", FUNK_KICKS, FUNK_HATS, {90, 110}},
    {"jazz", JAZZ_KICKS, JAZZ_HATS, {150, 190}},
    {"pop", POP_KICKS, POP_HATS, {95, 120}},
    {"punk", PUNK_KICKS, PUNK_HATS, {150, 210}},
    {"reggae", REGGAE_KICKS, REGGAE_HATS, {70, 90}},
    {"blast", ROCK_KICKS, ROCK_HATS, {200, 260}},
    {"blast_black", ROCK_KICKS, ROCK_HATS, {200, 260}},
    {"blast_death", ROCK_KICKS, ROCK_HATS, {200, 260}},
    {"rock", ROCK_KICKS, ROCK_HATS, {100, 130}},
}};

// The entry of a genre text, lower-cased but not trimmed; rock for every text it doesn't name.
const GenreStyle& style_for(std::string_view genre) {
    // "Metal" finds metal, while " metal" with a leading blank ends up at rock.
    const std::string g = ascii_lower(genre);
    for (const GenreStyle& style : STYLES) {
        if (style.name == g) {
            return style;
        }
    }
    return STYLES.back();
}

} // namespace

std::span<const KickPattern> kick_patterns_for(std::string_view genre) {
    return style_for(genre).kicks;
}

std::span<const HiHatMode> hihat_modes_for(std::string_view genre) {
    return style_for(genre).hats;
}

TempoRange tempo_range_for(std::string_view genre) {
    return style_for(genre).tempo;
}

// Returns a copy, so the caller can keep the row in its phrase. For rock the index is drawn from 0
// to 3.
KickPattern choose_kick_pattern(std::string_view genre, Rng& rng) {
    return pick(kick_patterns_for(genre), rng);
}

HiHatMode choose_hihat_mode(std::string_view genre, Rng& rng) {
    return pick(hihat_modes_for(genre), rng);
}

// Both ends can come up: metal gives 160 to 210, which is 51 equally likely tempos. The cast loses
// nothing, as both limits are ints.
int default_tempo_for_genre(std::string_view genre, Rng& rng) {
    const TempoRange range = tempo_range_for(genre);
    return static_cast<int>(uniform_int(range.low, range.high, rng));
}

} // namespace tarvelo::groovegen
