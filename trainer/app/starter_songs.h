#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "trainer/settings/json_store.h"

namespace tarvelo {

// Marks in the preferences that the starter set was written, so that songs the user deleted
// stay deleted.
inline constexpr const char* STARTER_SONGS_KEY = "starter_songs_written";

// One short groove per genre of the groove generator, written from its own code with fixed
// seeds, so that a first start has something to play. Numbered from easy to hard and named for
// what they are ("01 Starter Reggae groove 84 BPM.mid"), they are listed in that order.
//
// Writes the set into the song folder (made where missing) when the folder holds nothing at
// all and the set was never written, and gives the status line to show; a folder that holds
// anything, or a set written before, is left alone (nothing is given). A failed write gives
// its reason as the status line and is tried again at the next start.
std::optional<std::string> write_starter_songs(const std::filesystem::path& folder,
                                               JsonStore& prefs);

} // namespace tarvelo
