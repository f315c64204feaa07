#pragma once

#include <string_view>
#include <vector>

#include "groovegen/random.h"
#include "groovegen/styles.h"

namespace tarvelo::groovegen {

// One stroke of a step.
struct Hit {
    int note = 0;
    int velocity = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// What a phrase of four bars keeps: its kick pattern and its time-keeping cymbal.
struct PhraseDraw {
    KickPattern kick_pattern{};
    HiHatMode hat;
};

// "blast", "blast_black" and "blast_death" follow rules of their own.
bool is_blast_family(std::string_view genre);

// The last bar of every phrase of four (3, 7, 11, ...).
inline bool is_fill_bar(long long bar) {
    return bar % 4 == 3;
}

// The strokes of one step, in the order the rules add them. genre and mode are lower case.
std::vector<Hit> standard_step(std::string_view genre, std::string_view mode,
                               const PhraseDraw& phrase, long long bar, int step, Rng& rng);
std::vector<Hit> blast_step(std::string_view genre, std::string_view mode, long long bar, int step,
                            Rng& rng);

} // namespace tarvelo::groovegen
