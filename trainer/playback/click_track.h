#pragma once

#include <random>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/coach/coach_settings.h"
#include "trainer/coach/gap_click.h"

namespace tarvelo {

// The bar a chart time falls in: the index of the last bar starting at or before it; -1 before
// the first bar, and always -1 in a chart without bars.
long bar_at(const std::vector<double>& bars, double t);

// The gap click's silent bars for one play-through of the chart; a plan without silent bars
// while the gap click is off. A random choice draws from `rng`.
GapPlan gap_plan(const MidiChart& chart, const GapSettings& gap, std::mt19937& rng);

// The metronome's clicks as song events of CLICK_TRACK in chart order: a note-on and its
// note-off at each click, at the click's velocity scaled by the volume; no clicks in the bars
// where the gap click silences them.
std::vector<TimedMessage> click_events(const MidiChart& chart, const MetronomeSettings& metronome,
                                       const GapPlan& plan);

// The stretches of chart time in which the song's notes are not heard: all of it with "Click
// only", else the bars where the gap click silences the song. Ascending, not overlapping.
std::vector<TimeSpan> hushed_spans(const MidiChart& chart, const CoachSettings& coach,
                                   const GapPlan& plan);

// The song's events with the clicks among them, in chart order; at equal times the song's
// come first. The song's messages keep their compact form.
SongMessages with_clicks(const SongMessages& song, const std::vector<TimedMessage>& clicks);

} // namespace tarvelo
