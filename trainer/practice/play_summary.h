#pragma once

#include <string>
#include <vector>

#include "trainer/practice/drill.h"
#include "trainer/practice/play_result.h"

namespace tarvelo {

// How many of a play-through's weakest bars its summary names.
inline constexpr int SUMMARY_BARS = 3;

// What a play-through came to, shown once it has passed the chart's end.
struct PlaySummary {
    std::string song;
    std::string accuracy;          // "Accuracy: 92.5 % (37 of 40 notes)"
    std::string dynamics;          // "Dynamics: 80.0 % right, 3 too soft, 1 too loud"
    std::vector<std::string> feel; // per lane with enough strokes: "Snare: lays back 12 ms, steady"
    std::vector<RankedSpot> weakest; // its weakest bars, worst first, each a bar of its own
};

// The groove feel of each lane of a result that had enough strokes to tell.
std::vector<std::string> result_feel(const PlayResult& result);

// The summary of a recorded play-through. Its weakest bars are those that went worse than
// clean (misses, unplayed notes or timing off the beat), at most SUMMARY_BARS of them; a bar
// counts as clean at the result's tempo where it was played cleanly.
PlaySummary play_summary(const PlayResult& result);

} // namespace tarvelo
