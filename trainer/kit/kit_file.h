#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "trainer/kit/kit_book.h"

namespace tarvelo {

// The kits live in a file of their own beside the settings, kept by a JsonStore (safe write; a
// damaged file kept as .bad, .bad-2, ... and the defaults used; see settings/kit_store.h). Its
// form:
//
//   {
//     "active": "Home",
//     "kits": [
//       {
//         "name": "Home",
//         "lanes": [
//           {"lane": 36, "notes": [35, 36], "velocity_floor": 0, "retrigger_ms": 30,
//            "dynamics": {"normal_from": 50, "accent_from": 105}},
//           ...
//         ],
//         "hh_pedal": {"closed": 120, "open": 8}
//       }
//     ]
//   }
//
// One "lanes" entry per lane, named by its lane note, in lane order: the notes (0-127) that
// count as a stroke on it, its velocity floor (0-127) and its retrigger guard in milliseconds
// (0-1000). "dynamics" (the pad's bands) is written only after a calibration, "hh_pedal" (the
// pedal's controller 4 ends) only once the pedal was learned. Reading forgives what it can:
// a member of the wrong type or out of range is skipped, as is a note already in another lane
// (the first lane keeps it), a lane named twice and a kit without a name or with a name used
// before; a lane without an entry, or without a usable notes list, gets those of its General
// MIDI notes that no other lane took; with no usable kit the one default kit is used, and an
// "active" that names no kit puts the first in use.
inline std::filesystem::path kit_file_path(const std::filesystem::path& config_dir) {
    return config_dir / "Tarvelo-kit.json";
}

KitBook kit_book_from_json(const nlohmann::json& doc);
nlohmann::json kit_book_to_json(const KitBook& book);

} // namespace tarvelo
