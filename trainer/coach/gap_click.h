#pragma once

#include <random>
#include <utility>
#include <vector>

namespace tarvelo {

// What falls silent in a silent bar of the gap click; the strokes are judged either way.
enum class GapSilences { click, song, both };

// What sounds in one bar.
struct Audible {
    bool click = true;
    bool song = true;
    friend bool operator==(const Audible&, const Audible&) = default;
};

// Which bars of a song are silent, bar 0 the song's first. Bars outside the plan (before the
// song, or past its last bar) are heard: a count-in and the run past the end keep their sound.
class GapPlan {
  public:
    GapPlan() = default;
    GapPlan(std::vector<bool> silent, GapSilences silences)
        : silent_(std::move(silent)), silences_(silences) {}

    bool silent(long bar) const;
    Audible audible(long bar) const;
    const std::vector<bool>& silent_bars() const { return silent_; }

  private:
    std::vector<bool> silent_;
    GapSilences silences_ = GapSilences::click;
};

// "N bars on, M bars off", repeating from the song's first bar. No bar is silent while on_bars
// or off_bars is below 1: a pattern without heard bars would give the drummer no tempo.
std::vector<bool> pattern_silent_bars(long bars, int on_bars, int off_bars);

// A random choice: after lead_in heard bars each bar falls silent with the chance
// silent_share (0-1), never more than max_off in a row, so the drummer is not left without
// the click for longer than he trains for. The generator is the caller's: a seed given
// repeats the choice. The draw uses the generator's own output, whose sequence the standard
// fixes, so a seed gives the same bars with every standard library.
std::vector<bool> random_silent_bars(long bars, double silent_share, int lead_in, int max_off,
                                     std::mt19937& rng);

} // namespace tarvelo
