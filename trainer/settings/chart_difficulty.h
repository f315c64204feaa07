#pragma once

#include "trainer/chart/drum_part.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {

// The difficulty at which rhythm-game charts are read, kept in the preferences beside the
// settings as its name ("Expert", "Hard", "Medium", "Easy").
inline constexpr const char* CHART_DIFFICULTY_KEY = "chart_difficulty";

// The stored difficulty; Expert where none is stored or the value names none.
Difficulty chart_difficulty(const JsonStore& prefs);

// Stores the difficulty (the store writes its file at once).
void set_chart_difficulty(JsonStore& prefs, Difficulty difficulty);

} // namespace tarvelo
