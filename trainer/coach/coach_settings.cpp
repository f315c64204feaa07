/*
 * Writes the metronome and gap settings as JSON and reads them back. Reading starts from a
 * default-built struct and passes each default as the fallback of its member's lookup, so one bad
 * member costs only itself. Enums are stored as the words of the name functions, which serve both
 * directions: changing a word makes settings stored with the old one read as the default.
 */
#include "trainer/coach/coach_settings.h"

#include <algorithm>
#include <array>
#include <string>

namespace tarvelo {

namespace {

// Reading finds only the values listed here; an enumerator left out would be written by name but
// read back as the default.
constexpr std::array SUBDIVISIONS = {Subdivision::none, Subdivision::eighths,
                                     Subdivision::sixteenths, Subdivision::triplets};
constexpr std::array SILENCES = {GapSilences::click, GapSilences::song, GapSilences::both};

bool member_bool(const nlohmann::json& j, const char* key, bool fallback) {
    // A number such as 1 is not taken as true; it gives the fallback.
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

double member_number(const nlohmann::json& j, const char* key, double fallback, double lo,
                     double hi) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) {
        return fallback;
    }
    return std::clamp(it->get<double>(), lo, hi);
}

int member_int(const nlohmann::json& j, const char* key, int fallback, int lo, int hi) {
    // The range is applied to the double before the cast, so 1e12 becomes hi instead of
    // overflowing int. A fraction is cut off: 2.9 gives 2.
    return static_cast<int>(member_number(j, key, fallback, lo, hi));
}

template <typename E, std::size_t N, typename Name>
E member_enum(const nlohmann::json& j, const char* key, E fallback, const std::array<E, N>& all,
              Name name) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        return fallback;
    }
    const std::string text = it->get<std::string>();
    for (E e : all) {
        // Compares the characters, case included: "eighths" does not match "Eighths" and ends in
        // the fallback.
        if (text == name(e)) {
            return e;
        }
    }
    return fallback;
}

} // namespace

const char* subdivision_name(Subdivision sub) {
    switch (sub) {
    case Subdivision::none:
        return "None";
    case Subdivision::eighths:
        return "Eighths";
    case Subdivision::sixteenths:
        return "Sixteenths";
    case Subdivision::triplets:
        return "Triplets";
    }
    return "None";
}

const char* silences_name(GapSilences s) {
    switch (s) {
    case GapSilences::click:
        return "Click";
    case GapSilences::song:
        return "Song";
    case GapSilences::both:
        return "Both";
    }
    return "Click";
}

nlohmann::json to_json(const MetronomeSettings& s) {
    return {{"on", s.on},
            {"subdivision", subdivision_name(s.subdivision)},
            {"volume", s.volume},
            {"click_only", s.click_only}};
}

nlohmann::json to_json(const GapSettings& s) {
    return {{"on", s.on},           {"silences", silences_name(s.silences)},
            {"on_bars", s.on_bars}, {"off_bars", s.off_bars},
            {"random", s.random},   {"silent_share", s.silent_share},
            {"lead_in", s.lead_in}, {"max_off", s.max_off}};
}

MetronomeSettings metronome_from_json(const nlohmann::json* j) {
    MetronomeSettings s;
    // A null pointer or a value that is not an object gives the defaults throughout.
    if (j == nullptr || !j->is_object()) {
        return s;
    }
    s.on = member_bool(*j, "on", s.on);
    s.subdivision = member_enum(*j, "subdivision", s.subdivision, SUBDIVISIONS, subdivision_name);
    s.volume = member_int(*j, "volume", s.volume, 1, 100);
    s.click_only = member_bool(*j, "click_only", s.click_only);
    return s;
}

GapSettings gap_from_json(const nlohmann::json* j) {
    GapSettings s;
    if (j == nullptr || !j->is_object()) {
        return s;
    }
    s.on = member_bool(*j, "on", s.on);
    s.silences = member_enum(*j, "silences", s.silences, SILENCES, silences_name);
    // The bar counts start at 1 because pattern_silent_bars silences nothing when either is lower;
    // lead_in below may be 0.
    s.on_bars = member_int(*j, "on_bars", s.on_bars, 1, 64);
    s.off_bars = member_int(*j, "off_bars", s.off_bars, 1, 64);
    s.random = member_bool(*j, "random", s.random);
    s.silent_share = member_number(*j, "silent_share", s.silent_share, 0.0, 1.0);
    s.lead_in = member_int(*j, "lead_in", s.lead_in, 0, 64);
    s.max_off = member_int(*j, "max_off", s.max_off, 1, 64);
    return s;
}

} // namespace tarvelo
