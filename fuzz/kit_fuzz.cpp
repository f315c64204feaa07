// Any bytes as a kit file: reading never throws or crashes, what is read keeps the map's
// rules (every name used once, every lane rule in range), and the written form reads back as
// the same kits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "trainer/kit/kit_file.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check(const tarvelo::KitMap& map) {
    int placed = 0;
    for (int lane = 0; lane < tarvelo::LANE_COUNT; ++lane) {
        for (const int note : map.notes_of(lane)) {
            require(map.lane_of_note(note) == lane);
            ++placed;
        }
        const tarvelo::LaneRules& rules = map.rules(lane);
        require(rules.velocity_floor >= 0 && rules.velocity_floor <= 127);
        require(rules.retrigger_ms >= 0 && rules.retrigger_ms <= tarvelo::MAX_RETRIGGER_MS);
        require(!rules.bands || tarvelo::valid_bands(*rules.bands));
    }
    require(placed <= 128);
    require(!map.pedal() || tarvelo::valid_pedal(*map.pedal()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) {
        return 0; // not JSON: the file is kept aside and never reaches the reader
    }
    const tarvelo::KitBook book = tarvelo::kit_book_from_json(doc);
    require(!book.kits().empty() && book.active_index() < book.kits().size());
    std::set<std::string> names;
    for (const tarvelo::NamedKit& kit : book.kits()) {
        require(!kit.name.empty() && names.insert(kit.name).second);
        check(kit.map);
    }
    const std::string text = tarvelo::kit_book_to_json(book).dump(2, ' ', true);
    require(tarvelo::kit_book_from_json(nlohmann::json::parse(text)) == book);
    return 0;
}
