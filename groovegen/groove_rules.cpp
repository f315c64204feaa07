#include "groovegen/groove_rules.h"

#include <algorithm>
#include <array>

namespace tarvelo::groovegen {

namespace {

constexpr std::array<int, 3> TOMS = {TOM1, TOM2, TOM3};

int velocity(int low, int high, Rng& rng) {
    return static_cast<int>(uniform_int(low, high, rng));
}

// A tom picked uniformly, then its velocity.
Hit tom(int low, int high, Rng& rng) {
    const int note = pick(std::span<const int>(TOMS), rng);
    return {note, velocity(low, high, rng)};
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// S1: the time-keeping cymbal.
void add_cymbal(std::string_view genre, std::string_view mode, const HiHatMode& hat, int step,
                Rng& rng, std::vector<Hit>& hits) {
    if (step % hat.hat_step != 0) {
        return;
    }
    if (hat.hat_mode == "hihat") {
        if (hat.hat_step == 2 && step % 4 == 2 && chance(hat.open_prob, rng) && mode != "groove") {
            hits.push_back({HH_O, velocity(75, 105, rng)});
        } else if (is_one_of(genre, {"funk", "jazz", "reggae"})) {
            hits.push_back({HH_C, velocity(50, 100, rng)});
        } else {
            hits.push_back({HH_C, velocity(60, 95, rng)});
        }
        return;
    }
    const int beat = step / 4 + 1;
    if (genre == "jazz" && (beat == 1 || beat == 3)) {
        hits.push_back({RIDE, velocity(85, 115, rng)});
    } else {
        hits.push_back({RIDE, velocity(70, 100, rng)});
    }
}

// S2: backbeat and ghost notes.
void add_snare(std::string_view genre, std::string_view mode, int step, Rng& rng,
               std::vector<Hit>& hits) {
    const bool backbeat = step == 4 || step == 12;
    const bool ghosts = mode != "groove";
    if (is_one_of(genre, {"rock", "pop", "metal", "punk"})) {
        const int beat = step / 4 + 1;
        const double p = genre == "metal" ? 0.03 : genre == "punk" ? 0.08 : 0.06;
        if (backbeat) {
            hits.push_back({SNARE, velocity(95, 120, rng)});
        } else if (ghosts && (beat == 2 || beat == 3) && step % 2 == 1 && chance(p, rng)) {
            hits.push_back({SNARE, velocity(35, 60, rng)});
        }
    } else if (genre == "funk" || genre == "jazz") {
        const bool funk = genre == "funk";
        if (backbeat) {
            hits.push_back({SNARE, funk ? velocity(95, 120, rng) : velocity(70, 100, rng)});
        } else if (step != 0 && step != 8 && ghosts && chance(funk ? 0.15 : 0.08, rng)) {
            hits.push_back({SNARE, funk ? velocity(35, 70, rng) : velocity(35, 60, rng)});
        }
    } else if (genre == "reggae") {
        if (step == 8) {
            hits.push_back({SNARE, velocity(80, 110, rng)});
        } else if (backbeat && chance(0.5, rng)) {
            hits.push_back({SNARE, velocity(70, 100, rng)});
        }
    }
}

double standard_fill_chance(std::string_view genre, std::string_view mode) {
    if (mode == "fills") {
        return 0.8;
    }
    if (genre == "metal") {
        return 0.6;
    }
    if (genre == "funk") {
        return 0.5;
    }
    if (genre == "jazz") {
        return 0.25;
    }
    if (genre == "pop") {
        return 0.3;
    }
    return 0.4;
}

} // namespace

bool is_blast_family(std::string_view genre) {
    return is_one_of(genre, {"blast", "blast_black", "blast_death"});
}

std::vector<Hit> standard_step(std::string_view genre, std::string_view mode,
                               const PhraseDraw& phrase, long long bar, int step, Rng& rng) {
    std::vector<Hit> hits;
    add_cymbal(genre, mode, phrase.hat, step, rng, hits);
    add_snare(genre, mode, step, rng, hits);
    if (phrase.kick_pattern[static_cast<std::size_t>(step)]) { // S3
        const bool soft = genre == "jazz" || genre == "reggae";
        hits.push_back({KICK, soft ? velocity(50, 85, rng) : velocity(90, 120, rng)});
    }
    if (is_fill_bar(bar) && step >= 12 && mode != "groove" && // S4
        chance(standard_fill_chance(genre, mode), rng)) {
        hits.push_back(tom(80, 115, rng));
    }
    if (is_one_of(genre, {"rock", "pop", "metal", "punk"}) && step == 0 && bar % 4 == 0 && // S5
        bar > 0 && mode != "fills" && chance(0.6, rng)) {
        hits.push_back({CRASH, velocity(110, 125, rng)});
    }
    if (mode == "groove") { // S6
        std::erase_if(hits, [](const Hit& h) {
            return h.note == TOM1 || h.note == TOM2 || h.note == TOM3 || h.note == CRASH;
        });
    }
    return hits;
}

std::vector<Hit> blast_step(std::string_view genre, std::string_view mode, long long bar, int step,
                            Rng& rng) {
    std::vector<Hit> hits;
    const bool even = step % 2 == 0;
    if (genre == "blast_black") { // B1
        hits.push_back(even ? Hit{SNARE, velocity(100, 125, rng)}
                            : Hit{KICK, velocity(95, 115, rng)});
    } else if (genre == "blast_death") {
        if (step == 4 || step == 12) {
            // The backbeat of the death blast is a snare accent, not a kick.
            hits.push_back({SNARE, velocity(110, 127, rng)});
        } else if (even) {
            hits.push_back({KICK, velocity(105, 125, rng)});
        } else if (chance(0.2, rng)) {
            hits.push_back({SNARE, velocity(40, 70, rng)});
        }
    } else {
        hits.push_back(even ? Hit{KICK, velocity(100, 125, rng)}
                            : Hit{SNARE, velocity(100, 125, rng)});
    }
    if (even) { // B2
        const double ride = genre == "blast_black" ? 0.8 : 0.4;
        hits.push_back(chance(ride, rng) ? Hit{RIDE, velocity(100, 120, rng)}
                                         : Hit{CRASH, velocity(105, 125, rng)});
    }
    if (is_fill_bar(bar) && step >= 12 && mode != "groove" && // B3
        chance(mode == "full" ? 0.35 : 0.6, rng)) {
        hits.push_back(tom(90, 120, rng));
    }
    return hits;
}

} // namespace tarvelo::groovegen
