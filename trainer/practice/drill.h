#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trainer/coach/weak_spots.h"
#include "trainer/practice/loop.h"
#include "trainer/practice/play_result.h"

namespace tarvelo {

// The weak spots are ranked over this many of a song's last whole play-throughs (over its
// last results of any kind where it has none: a drummer who only loops).
inline constexpr int WEAK_SPOT_RUNS = 5;
// A clean tempo is looked for this far back among the song's results, the loop's passes
// included.
inline constexpr int CLEAN_TEMPO_RESULTS = 50;

// A weak spot with what the drill needs: the tempo % at which the drummer last played it
// cleanly, if he ever did among the results looked at.
struct RankedSpot {
    WeakSpot spot;
    std::optional<int> clean_tempo;
    friend bool operator==(const RankedSpot&, const RankedSpot&) = default;
};

// The play-throughs the ranking looks at, from the song's results newest first.
std::vector<BarRecord> ranked_runs(std::span<const PlayResult> newest_first);

// The song's weak spots, worst first, from its results newest first.
std::vector<RankedSpot> rank_weak_spots(std::span<const PlayResult> newest_first);

// Whether a result played the spot cleanly: every bar of it passed notes, and none was missed
// or went by unplayed.
bool played_cleanly(const PlayResult& result, const WeakSpot& spot);

// "Bar 5", "Bars 5–7": the song's bars counted from 1.
std::string bars_text(const WeakSpot& spot);
// What the list shows of a spot: "Bars 5–7: weakness 0.62, clean at 80 %".
std::string spot_text(const RankedSpot& ranked);

// The loop that drills the spot: its bars, looped, the speed trainer on and starting at the
// clean tempo (not above the target), else at the start tempo kept so far.
LoopSettings drill_loop(const LoopSettings& kept, const RankedSpot& ranked);

} // namespace tarvelo
