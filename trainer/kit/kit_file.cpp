/*
 * Turns a JSON document into a KitBook and back. Reading goes down from the document to each kit
 * and then to its lanes, and a bad value costs only itself, its entry or its kit. A kit's map is
 * emptied first, then takes the notes its lanes list, and last gets defaults for lanes that gave
 * no list. Writing puts down every lane, so an emptied one is still empty when read back.
 */
#include "trainer/kit/kit_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

namespace {

using nlohmann::json;

// A whole number within [low, high] (high >= 0); nothing for another type or out of range.
std::optional<int> int_value(const json& v, int low, int high) {
    // True for signed and unsigned whole numbers alike; a float fails even when whole, so 36.0 is
    // not taken as 36.
    if (!v.is_number_integer()) {
        return std::nullopt;
    }
    // An unsigned number too large for 64-bit signed reading must not wrap into the range.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
        return std::nullopt;
    }
    const auto n = v.get<std::int64_t>();
    return n >= low && n <= high ? std::optional(static_cast<int>(n)) : std::nullopt;
}

std::optional<int> int_member(const json& object, const char* key, int low, int high) {
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : int_value(*it, low, high);
}

// The object under key as two whole numbers (0-128) making a T that valid accepts.
template <class T>
std::optional<T> read_pair(const json& parent, const char* key, const char* first,
                           const char* second, bool (*valid)(const T&)) {
    const auto it = parent.find(key);
    if (it == parent.end() || !it->is_object()) {
        return std::nullopt;
    }
    // 128 lies one past the top MIDI value, so the bound here is only a first sieve and valid
    // decides. For the pedal, closed 120 and open 8 make a travel of 112 and pass; 20 and 8 make
    // 12, under MIN_PEDAL_TRAVEL, and give nothing.
    const auto a = int_member(*it, first, 0, 128);
    const auto b = int_member(*it, second, 0, 128);
    if (!a || !b) {
        return std::nullopt;
    }
    // Filled by position: first and second must name the members in the order T declares them.
    const T value{*a, *b};
    return valid(value) ? std::optional(value) : std::nullopt;
}

// Reads the lanes into the map, which starts with no notes at all.
void read_lanes(const json& kit, KitMap& map) {
    std::array<bool, LANE_ORDER.size()> seen{};
    std::array<bool, LANE_ORDER.size()> has_notes{};
    const auto lanes = kit.find("lanes");
    if (lanes != kit.end() && lanes->is_array()) {
        for (const json& entry : *lanes) {
            if (!entry.is_object()) {
                continue;
            }
            const auto lane_note = int_member(entry, "lane", 0, 127);
            const int lane = lane_note ? lane_of(*lane_note) : NO_LANE;
            // NO_LANE is -1, so it has to be ruled out before lane is used as an index.
            if (lane == NO_LANE || seen[static_cast<std::size_t>(lane)]) {
                continue;
            }
            // Set before the notes are looked at, so a second entry cannot supply a list that the
            // first one lacked.
            seen[static_cast<std::size_t>(lane)] = true;
            LaneRules& rules = map.rules(lane);
            rules.velocity_floor = int_member(entry, "velocity_floor", 0, 127).value_or(0);
            rules.retrigger_ms = int_member(entry, "retrigger_ms", 0, MAX_RETRIGGER_MS).value_or(0);
            rules.bands = read_pair<DynamicsBands>(entry, "dynamics", "normal_from", "accent_from",
                                                   valid_bands);
            const auto notes = entry.find("notes");
            if (notes == entry.end() || !notes->is_array()) {
                continue;
            }
            // Set for an empty list too: such a lane stays without notes instead of getting its
            // General MIDI ones back.
            has_notes[static_cast<std::size_t>(lane)] = true;
            for (const json& n : *notes) {
                const auto note = int_value(n, 0, 127);
                if (note && map.lane_of_note(*note) == NO_LANE) {
                    map.assign(*note, lane);
                }
            }
        }
    }
    // Runs after all entries, so that a note listed under a later lane is taken before a default
    // can claim it.
    const KitMap general_midi;
    for (int note = 0; note < 128; ++note) {
        const int lane = general_midi.lane_of_note(note);
        if (lane != NO_LANE && !has_notes[static_cast<std::size_t>(lane)] &&
            map.lane_of_note(note) == NO_LANE) {
            map.assign(note, lane);
        }
    }
}

std::optional<NamedKit> read_kit(const json& kit) {
    if (!kit.is_object()) {
        return std::nullopt;
    }
    const auto name = kit.find("name");
    if (name == kit.end() || !name->is_string()) {
        return std::nullopt;
    }
    NamedKit out{name->get<std::string>(), KitMap()};
    // A new KitMap holds the General MIDI notes, and read_lanes takes a note only while it is in
    // NO_LANE; left uncleared, those notes could not go to the lanes the document gives them.
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        out.map.clear_lane(lane);
    }
    read_lanes(kit, out.map);
    out.map.set_pedal(read_pair<PedalRange>(kit, "hh_pedal", "closed", "open", valid_pedal));
    return out;
}

json lane_json(const KitMap& map, int lane) {
    const LaneRules& rules = map.rules(lane);
    json entry = {
        {"lane", LANE_ORDER[static_cast<std::size_t>(lane)]},
        {"notes", map.notes_of(lane)},
        {"velocity_floor", rules.velocity_floor},
        {"retrigger_ms", rules.retrigger_ms},
    };
    // Read from bands, not from dynamics(): writing the fallback would make an uncalibrated pad
    // read back as a calibrated one.
    if (rules.bands) {
        entry["dynamics"] = {{"normal_from", rules.bands->normal_from},
                             {"accent_from", rules.bands->accent_from}};
    }
    return entry;
}

} // namespace

KitBook kit_book_from_json(const json& doc) {
    if (!doc.is_object()) {
        return KitBook();
    }
    std::vector<NamedKit> kits;
    const auto list = doc.find("kits");
    if (list != doc.end() && list->is_array()) {
        for (const json& kit : *list) {
            // Repeated names are not looked for here; the kits go to KitBook in document order.
            if (auto named = read_kit(kit)) {
                kits.push_back(std::move(*named));
            }
        }
    }
    const auto active = doc.find("active");
    return KitBook(std::move(kits),
                   active != doc.end() && active->is_string() ? active->get<std::string>() : "");
}

json kit_book_to_json(const KitBook& book) {
    json kits = json::array();
    for (const NamedKit& kit : book.kits()) {
        json lanes = json::array();
        for (int lane = 0; lane < LANE_COUNT; ++lane) {
            lanes.push_back(lane_json(kit.map, lane));
        }
        json entry = {{"name", kit.name}, {"lanes", std::move(lanes)}};
        if (const auto& pedal = kit.map.pedal()) {
            entry["hh_pedal"] = {{"closed", pedal->closed}, {"open", pedal->open}};
        }
        kits.push_back(std::move(entry));
    }
    return {{"active", book.active().name}, {"kits", std::move(kits)}};
}

} // namespace tarvelo
