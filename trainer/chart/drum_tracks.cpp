#include "trainer/chart/chart.h"

namespace tarvelo {

std::vector<int> choose_drum_tracks(const MidiChart&) { return {}; }

} // namespace tarvelo
