#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/midi/gm_drums.h"
#include "groovegen/random.h"

namespace tarvelo::groovegen {

// The drum notes the writer uses, and no others.
inline constexpr int KICK = gm::BASS_DRUM_1;
inline constexpr int SNARE = gm::ACOUSTIC_SNARE;
inline constexpr int HH_C = gm::CLOSED_HI_HAT;
inline constexpr int HH_O = gm::OPEN_HI_HAT;
inline constexpr int CRASH = gm::CRASH_CYMBAL_1;
inline constexpr int RIDE = gm::RIDE_CYMBAL_1;
inline constexpr int TOM1 = gm::HI_MID_TOM;
inline constexpr int TOM2 = gm::LOW_TOM;
inline constexpr int TOM3 = gm::HIGH_FLOOR_TOM;

inline constexpr int DRUM_CH = 9;
inline constexpr int TPB = 480;
inline constexpr int STEPS = 16;
inline constexpr int STEP_TICKS = TPB / 4;

// The order of the window's lists.
inline constexpr std::array<std::string_view, 10> GENRES = {
    "rock", "pop",    "metal", "punk",        "funk",
    "jazz", "reggae", "blast", "blast_black", "blast_death"};
inline constexpr std::array<std::string_view, 3> MODES = {"full", "groove", "fills"};

// One flag per step of a bar: a kick on that step.
using KickPattern = std::array<bool, STEPS>;

// Reads a row written as "x... ..x. .... x..." (x = kick, dot = none, blanks ignored).
consteval KickPattern kick_row(std::string_view text) {
    KickPattern row{};
    std::size_t step = 0;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        if ((c != 'x' && c != '.') || step >= row.size()) {
            throw "a kick row has 16 steps of x or .";
        }
        row[step++] = c == 'x';
    }
    if (step != row.size()) {
        throw "a kick row has 16 steps of x or .";
    }
    return row;
}

// The cymbal that keeps time: kind "hihat" or "ride", every hat_step-th step, and the chance
// that an off-beat eighth opens (used for "hihat" in eighths only).
struct HiHatMode {
    std::string_view hat_mode;
    int hat_step = 2;
    double open_prob = 0.0;
    friend bool operator==(const HiHatMode&, const HiHatMode&) = default;
};

struct TempoRange {
    int low = 0;
    int high = 0;
    friend bool operator==(const TempoRange&, const TempoRange&) = default;
};

// The tables of a genre text, lower-cased but not trimmed; a text that names no genre of the
// table gets the rock entries (and the rock range).
std::span<const KickPattern> kick_patterns_for(std::string_view genre);
std::span<const HiHatMode> hihat_modes_for(std::string_view genre);
TempoRange tempo_range_for(std::string_view genre);

// Uniform draws from those tables.
KickPattern choose_kick_pattern(std::string_view genre, Rng& rng = process_rng());
HiHatMode choose_hihat_mode(std::string_view genre, Rng& rng = process_rng());
int default_tempo_for_genre(std::string_view genre, Rng& rng = process_rng());

} // namespace tarvelo::groovegen
