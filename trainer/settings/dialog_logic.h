#pragma once

#include <string>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {

// Stands in for a lane note without an entry in the lane colours.
inline constexpr const char* FALLBACK_LANE_COLOR = "#60a5fa";

// Text of a Tracks dialog row: "{name} (ch:{chs})", the channels joined by "," or "-".
std::string track_row_text(const TrackInfo& track);

// The colour a lane shows and the colour chooser starts from.
std::string lane_color_or_fallback(const LaneColors& colors, int note);

} // namespace tarvelo
