/*
 * Turns one recorded result into the text lines and the short list of bars shown afterwards. The
 * accuracy and dynamics lines are built from the result's own figures, the feel lines from its
 * lane timings. The weakest bars come from scoring the bar record, dropping bars below the
 * threshold, sorting the rest and cutting the list. Nothing is kept between calls.
 */
#include "trainer/practice/play_summary.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "trainer/coach/feel.h"
#include "trainer/coach/weak_spots.h"

namespace tarvelo {

// Bars as weak as each other keep the song's order; a bar needs this much badness to be named
// at all, so a clean play-through names none.
static constexpr double NAMED_BADNESS = 0.05;

std::vector<std::string> result_feel(const PlayResult& result) {
    std::vector<std::string> lines;
    for (const auto& [label, timing] : result.lanes) {
        const ErrorFigures figures{timing.count, timing.mean_ms, timing.spread_ms};
        if (const auto text = labelled_feel_text(label, figures)) {
            lines.push_back(*text);
        }
    }
    return lines;
}

PlaySummary play_summary(const PlayResult& result) {
    PlaySummary s;
    s.song = result.song;
    // Extra hits are not notes and stay out of the sum. With 30 perfect, 5 great, 2 good, 1 miss
    // and 2 unplayed, 40 notes have passed and the line reads 37 of 40.
    const int passed = result.perfect + result.great + result.good + result.miss + result.unplayed;
    s.accuracy = "Accuracy: " + one_decimal(result.accuracy) + " % (" +
                 std::to_string(passed - result.miss - result.unplayed) + " of " +
                 std::to_string(passed) + " notes)";
    if (result.dynamics) {
        const DynamicsResult& d = *result.dynamics;
        s.dynamics = "Dynamics: " + one_decimal(d.accuracy) + " % right, " +
                     std::to_string(d.too_soft) + " too soft, " + std::to_string(d.too_loud) +
                     " too loud";
    } else {
        s.dynamics = "Dynamics: not judged";
    }
    s.feel = result_feel(result);
    const BarRecord* runs = &result.bars;
    const std::vector<std::optional<double>> badness = bar_badness({runs, 1});
    std::vector<WeakSpot> bars;
    for (std::size_t i = 0; i < badness.size(); ++i) {
        if (badness[i] && *badness[i] >= NAMED_BADNESS) {
            bars.push_back({static_cast<long>(i), static_cast<long>(i), *badness[i]});
        }
    }
    // Worst first: badness 0.2, 0.5 and 0.2 in bars 0, 1 and 2 comes out as bars 1, 0, 2.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const WeakSpot& a, const WeakSpot& b) { return a.badness > b.badness; });
    for (const WeakSpot& bar : bars) {
        if (static_cast<int>(s.weakest.size()) == SUMMARY_BARS) {
            break;
        }
        s.weakest.push_back(
            {bar, played_cleanly(result, bar) ? std::optional(result.tempo) : std::nullopt});
    }
    return s;
}

} // namespace tarvelo
