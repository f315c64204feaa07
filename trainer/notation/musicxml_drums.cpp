/*
 * Works out which MIDI drum key a percussion note means, from what the score says of its
 * instrument or from where the note is written. drum_key_of takes the first answer it finds: the
 * instrument's number, then its name, then the staff position, which counts only when the caller
 * says the part is on a percussion staff. Names are matched beforehand by drum_key_of_name, a
 * chain of substring tests whose order decides the result, and arrive in DrumInstrument. No state
 * is kept between calls.
 */
#include <array>
#include <string_view>

#include "common/midi/gm_drums.h"
#include "common/text.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/notation/drum_key.h"
#include "trainer/notation/musicxml_parts.h"

namespace tarvelo::notation::score_in {

namespace {

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

bool any_of(const std::string& text, std::initializer_list<std::string_view> parts) {
    for (const std::string_view p : parts) {
        if (has(text, p)) {
            return true;
        }
    }
    return false;
}

// The narrower words are tested first: "low-mid tom" also holds "low", so the later test would
// turn it into HIGH_FLOOR_TOM instead of LOW_TOM.
std::optional<int> tom_of(const std::string& name) {
    if (any_of(name, {"floor"})) {
        return any_of(name, {"high", "hi "}) ? gm::HIGH_FLOOR_TOM : gm::LOW_FLOOR_TOM;
    }
    if (any_of(name, {"low-mid", "low mid", "2"})) {
        return gm::LOW_TOM;
    }
    if (any_of(name, {"low", "3"})) {
        return gm::HIGH_FLOOR_TOM;
    }
    return gm::HI_MID_TOM; // high, mid, 1 or a tom without more
}

} // namespace

// The name must already be in lower case, since the words below are matched as they stand.
std::optional<int> drum_key_of_name(const std::string& name) {
    // The trainer's own lane labels first: its scores name their instruments so.
    for (const auto& [note, label] : NOTE_LABELS) {
        if (name == ascii_lower(label)) {
            return note;
        }
    }
    const bool hat = any_of(name, {"hi-hat", "hihat", "hi hat", "hh"});
    if (hat) {
        if (any_of(name, {"pedal", "foot"})) {
            return gm::PEDAL_HI_HAT;
        }
        return any_of(name, {"open"}) ? gm::OPEN_HI_HAT : gm::CLOSED_HI_HAT;
    }
    if (has(name, "ride")) {
        return has(name, "bell") ? gm::RIDE_BELL : gm::RIDE_CYMBAL_1;
    }
    if (any_of(name, {"crash", "splash", "china", "chinese"})) {
        return gm::CRASH_CYMBAL_1;
    }
    if (any_of(name, {"kick", "bass drum", "bass-drum", "bassdrum"})) {
        return gm::BASS_DRUM_1;
    }
    // Stands ahead of the snare test so that "snare rim" gives the side stick, not the snare.
    if (any_of(name, {"side stick", "side-stick", "cross stick", "rim"})) {
        return gm::SIDE_STICK;
    }
    if (has(name, "snare")) {
        return gm::ACOUSTIC_SNARE;
    }
    if (has(name, "tom")) {
        return tom_of(name);
    }
    // A catch-all that must stay after the ride test, or "ride cymbal" would become a crash.
    if (has(name, "cymbal")) {
        return gm::CRASH_CYMBAL_1;
    }
    return std::nullopt;
}

namespace {

// The lane a staff position (and notehead) stands for in the drum key: the lane with the same
// position and head, else the first with that position.
std::optional<int> key_at_position(char step, int octave, std::string_view head) {
    // The fallback while the search goes on for a matching head: at F5 a diamond gives the ride
    // bell, while a normal head matches neither lane there and gives the ride, the first of the
    // two.
    std::optional<int> same_place;
    for (std::size_t lane = 0; lane < LANE_ORDER.size(); ++lane) {
        const DrumKeyEntry& key = drum_key(static_cast<int>(lane));
        if (key.step != step || key.octave != octave) {
            continue;
        }
        if (notehead_name(key.head) == head) {
            return LANE_ORDER[lane];
        }
        if (!same_place) {
            same_place = LANE_ORDER[lane];
        }
    }
    return same_place;
}

} // namespace

std::optional<int> drum_key_of(const DrumInstrument* instrument, pugi::xml_node note,
                               bool on_staff) {
    if (instrument != nullptr && instrument->unpitched >= 0 && instrument->unpitched < 128) {
        return instrument->unpitched;
    }
    if (instrument != nullptr && instrument->named) {
        return instrument->named;
    }
    if (!on_staff) {
        return std::nullopt;
    }
    pugi::xml_node place = note.child("unpitched");
    const char* step_name = "display-step";
    const char* octave_name = "display-octave";
    if (!place) {
        place = note.child("pitch");
        step_name = "step";
        octave_name = "octave";
    }
    const std::string step = trim(place.child_value(step_name));
    // A note with neither unpitched nor pitch leaves here too, as pugixml reads an empty text from
    // a null node.
    if (step.size() != 1) {
        return std::nullopt;
    }
    std::string head = trim(note.child_value("notehead"));
    if (head.empty()) {
        head = "normal";
    }
    // A missing octave becomes -100, which no lane has, so nothing is found. The cast to unsigned
    // char is needed because toupper is undefined for negative values.
    return key_at_position(static_cast<char>(std::toupper(static_cast<unsigned char>(step[0]))),
                           place.child(octave_name).text().as_int(-100), head);
}

} // namespace tarvelo::notation::score_in
