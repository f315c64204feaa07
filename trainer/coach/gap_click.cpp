/*
 * Decides which bars of a song fall silent and what is still heard in them. Two functions build
 * the bar list, one by a repeating pattern and one by random draws; GapPlan answers for single
 * bars from such a list.
 */
#include "trainer/coach/gap_click.h"

#include <algorithm>
#include <cstddef>

namespace tarvelo {

// Bars before the first or past the end of the list count as heard.
bool GapPlan::silent(long bar) const {
    return bar >= 0 && static_cast<std::size_t>(bar) < silent_.size() &&
           silent_[static_cast<std::size_t>(bar)];
}

Audible GapPlan::audible(long bar) const {
    if (!silent(bar)) {
        return {};
    }
    return {silences_ == GapSilences::song, silences_ == GapSilences::click};
}

std::vector<bool> pattern_silent_bars(long bars, int on_bars, int off_bars) {
    std::vector<bool> silent(static_cast<std::size_t>(std::max(0L, bars)), false);
    if (on_bars < 1 || off_bars < 1) {
        return silent;
    }
    const long period = static_cast<long>(on_bars) + off_bars;
    for (std::size_t i = 0; i < silent.size(); ++i) {
        // With 2 on and 2 off the period is 4: bars 0 and 1 are heard, 2 and 3 silent, 4 heard
        // again.
        silent[i] = static_cast<long>(i) % period >= on_bars;
    }
    return silent;
}

std::vector<bool> random_silent_bars(long bars, double silent_share, int lead_in, int max_off,
                                     std::mt19937& rng) {
    std::vector<bool> silent(static_cast<std::size_t>(std::max(0L, bars)), false);
    const double share = std::clamp(silent_share, 0.0, 1.0);
    const double range = static_cast<double>(std::mt19937::max() - std::mt19937::min()) + 1.0;
    int run = 0;
    for (std::size_t i = 0; i < silent.size(); ++i) {
        // Every bar draws, the lead-in and the capped ones too, so that a bar's draw does not
        // hang on the settings of the bars before it.
        const bool drawn = static_cast<double>(rng() - std::mt19937::min()) < share * range;
        const bool off = drawn && static_cast<long>(i) >= lead_in && run < max_off;
        silent[i] = off;
        // A heard bar restarts the count. With a share of 1, a lead-in of 2 and max_off 2, bars 2
        // and 3 are silent, 4 is heard, 5 and 6 are silent.
        run = off ? run + 1 : 0;
    }
    return silent;
}

} // namespace tarvelo
