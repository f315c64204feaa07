#include "trainer/settings/chart_difficulty.h"

#include <string>

namespace tarvelo {

Difficulty chart_difficulty(const JsonStore& prefs) {
    return difficulty_from_name(prefs.get_string(CHART_DIFFICULTY_KEY, ""))
        .value_or(Difficulty::expert);
}

void set_chart_difficulty(JsonStore& prefs, Difficulty difficulty) {
    prefs.set(CHART_DIFFICULTY_KEY, std::string(difficulty_name(difficulty)));
}

} // namespace tarvelo
