/*
 * Turns a song's results into weak spots to practise and a loop that drills one. Bar records from
 * a few recent results feed the ranking, each spot is then matched with the latest result that
 * played it cleanly, and that result's tempo goes into the spot's text and the loop's start tempo.
 * Results must come newest first, since both the run limit and the tempo search take the earliest
 * matches in the list.
 */
#include "trainer/practice/drill.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace tarvelo {

namespace {

std::string hundredths(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

} // namespace

std::vector<BarRecord> ranked_runs(std::span<const PlayResult> newest_first) {
    std::vector<BarRecord> runs;
    for (const PlayResult& r : newest_first) {
        if (r.pass == 0 && static_cast<int>(runs.size()) < WEAK_SPOT_RUNS) {
            runs.push_back(r.bars);
        }
    }
    // Reached only when no result has pass 0, so the two kinds are never mixed.
    if (runs.empty()) {
        for (const PlayResult& r : newest_first) {
            if (static_cast<int>(runs.size()) < WEAK_SPOT_RUNS) {
                runs.push_back(r.bars);
            }
        }
    }
    return runs;
}

std::vector<RankedSpot> rank_weak_spots(std::span<const PlayResult> newest_first) {
    std::vector<RankedSpot> out;
    for (const WeakSpot& spot : weak_spots(ranked_runs(newest_first))) {
        RankedSpot ranked{spot, std::nullopt};
        // Searches all the results passed in, not just the ranked runs, so a clean loop pass
        // counts too.
        const auto clean =
            std::find_if(newest_first.begin(), newest_first.end(),
                         [&](const PlayResult& r) { return played_cleanly(r, spot); });
        if (clean != newest_first.end()) {
            ranked.clean_tempo = clean->tempo;
        }
        out.push_back(ranked);
    }
    return out;
}

bool played_cleanly(const PlayResult& result, const WeakSpot& spot) {
    // A result's record can end before the spot does; such a result is not clean.
    if (spot.first_bar < 0 || spot.last_bar < spot.first_bar ||
        static_cast<std::size_t>(spot.last_bar) >= result.bars.size()) {
        return false;
    }
    for (long i = spot.first_bar; i <= spot.last_bar; ++i) {
        const BarFigures& b = result.bars[static_cast<std::size_t>(i)];
        // A bar without notes proves nothing, so it also rules the result out.
        if (b.notes <= 0 || b.misses > 0 || b.unplayed > 0) {
            return false;
        }
    }
    return true;
}

std::string bars_text(const WeakSpot& spot) {
    if (spot.first_bar == spot.last_bar) {
        return "Bar " + std::to_string(spot.first_bar + 1);
    }
    return "Bars " + std::to_string(spot.first_bar + 1) + "\u2013" +
           std::to_string(spot.last_bar + 1);
}

std::string spot_text(const RankedSpot& ranked) {
    std::string text = bars_text(ranked.spot) + ": weakness " + hundredths(ranked.spot.badness);
    if (ranked.clean_tempo) {
        text += ", clean at " + std::to_string(*ranked.clean_tempo) + " %";
    } else {
        text += ", never clean yet";
    }
    return text;
}

LoopSettings drill_loop(const LoopSettings& kept, const RankedSpot& ranked) {
    LoopSettings loop = kept;
    loop.on = true;
    loop.in_bars = true;
    // Spot bars count from 0, loop bars from 1: spot 4 to 6 becomes loop 5 to 7.
    loop.from = static_cast<double>(ranked.spot.first_bar + 1);
    loop.to = static_cast<double>(ranked.spot.last_bar + 1);
    loop.trainer = true;
    if (ranked.clean_tempo) {
        // With a target of 100, a clean 80 starts at 80 and a clean 110 at 100.
        loop.start_tempo = std::min(*ranked.clean_tempo, loop.target_tempo);
    }
    return loop;
}

} // namespace tarvelo
