#pragma once

#include <nlohmann/json.hpp>

#include "trainer/coach/gap_click.h"
#include "trainer/coach/metronome.h"

namespace tarvelo {

// The metronome through the song, as the Practice menu leaves it.
struct MetronomeSettings {
    bool on = false;
    Subdivision subdivision = Subdivision::none;
    int volume = 100;        // percent of the clicks' own velocities, 1-100
    bool click_only = false; // the song falls silent; the drummer plays the chart to the click
    friend bool operator==(const MetronomeSettings&, const MetronomeSettings&) = default;
};

// The gap click: heard bars and silent bars by turns, or silent bars at random.
struct GapSettings {
    bool on = false;
    GapSilences silences = GapSilences::click;
    int on_bars = 2;
    int off_bars = 2;
    bool random = false;
    double silent_share = 0.5; // random: the chance of a bar to fall silent
    int lead_in = 2;           // random: heard bars first
    int max_off = 2;           // random: silent bars in a row at most
    friend bool operator==(const GapSettings&, const GapSettings&) = default;
};

struct CoachSettings {
    MetronomeSettings metronome;
    GapSettings gap;
    // The click sounds: the metronome, or the gap click, which has no sense without one.
    bool clicks() const { return metronome.on || gap.on; }
    friend bool operator==(const CoachSettings&, const CoachSettings&) = default;
};

// The preferences' keys and forms; a member missing or of another type keeps its default, a
// number out of range is brought into it.
inline constexpr const char* METRONOME_KEY = "metronome";
inline constexpr const char* GAP_CLICK_KEY = "gap_click";
nlohmann::json to_json(const MetronomeSettings& s);
nlohmann::json to_json(const GapSettings& s);
MetronomeSettings metronome_from_json(const nlohmann::json* j);
GapSettings gap_from_json(const nlohmann::json* j);

// The words the menu and the preferences use.
const char* subdivision_name(Subdivision sub); // "None", "Eighths", "Sixteenths", "Triplets"
const char* silences_name(GapSilences s);      // "Click", "Song", "Both"

} // namespace tarvelo
