/*
 * Turns the chart's bars and the coach settings into what playback adds to a song or silences in
 * it. The gap plan comes first: click_events() asks it bar by bar which clicks sound, and
 * hushed_spans() where the song falls silent. with_clicks() then merges the clicks into the song's
 * messages. Nothing is kept between calls; only the generator passed to gap_plan() moves on.
 */
#include "trainer/playback/click_track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "common/midi/message.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo {

long bar_at(const std::vector<double>& bars, double t) {
    // A click placed on a bar line by arithmetic may land a rounding step before it.
    constexpr double SAME_TIME = 1e-6;
    // With bars at 0, 2 and 4, a time of 1.9999999 counts as 2: the search stops at the third bar,
    // so the index is 1.
    const auto after = std::upper_bound(bars.begin(), bars.end(), t + SAME_TIME);
    return static_cast<long>(std::distance(bars.begin(), after)) - 1;
}

GapPlan gap_plan(const MidiChart& chart, const GapSettings& gap, std::mt19937& rng) {
    if (!gap.on) {
        return {};
    }
    const long bars = static_cast<long>(chart.bars.size());
    return GapPlan(gap.random ? random_silent_bars(bars, gap.silent_share, gap.lead_in,
                                                   gap.max_off, rng)
                              : pattern_silent_bars(bars, gap.on_bars, gap.off_bars),
                   gap.silences);
}

std::vector<TimedMessage> click_events(const MidiChart& chart, const MetronomeSettings& metronome,
                                       const GapPlan& plan) {
    std::vector<TimedMessage> events;
    for (const MetronomeClick& click : metronome_clicks(chart, metronome.subdivision)) {
        if (!plan.audible(bar_at(chart.bars, click.t)).click) {
            continue;
        }
        // The lower bound of 1 matters because MIDI reads a note-on of velocity 0 as a note-off; a
        // volume of 0 still gives a velocity of 1.
        const int velocity = std::clamp(
            static_cast<int>(std::lround(click_velocity(click) * metronome.volume / 100.0)), 1,
            127);
        events.push_back(
            {click.t, midi::Message::note_on(CLICK_CHANNEL, CLICK_NOTE, velocity), CLICK_TRACK});
        events.push_back(
            {click.t, midi::Message::note_off(CLICK_CHANNEL, CLICK_NOTE, 0), CLICK_TRACK});
    }
    return events;
}

std::vector<TimeSpan> hushed_spans(const MidiChart& chart, const CoachSettings& coach,
                                   const GapPlan& plan) {
    constexpr double ALWAYS = std::numeric_limits<double>::infinity();
    if (coach.metronome.click_only) {
        return {{-ALWAYS, ALWAYS}};
    }
    std::vector<TimeSpan> spans;
    const std::vector<double>& bars = chart.bars;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        if (plan.audible(static_cast<long>(b)).song) {
            continue;
        }
        const double to = b + 1 < bars.size() ? bars[b + 1] : ALWAYS;
        // Silent neighbours are joined: bars at 0, 2, 4 and 6 with the second and third silent
        // give one span, 2 to 6. The exact comparison works because both sides copy the same bar
        // time.
        if (!spans.empty() && spans.back().to == bars[b]) {
            spans.back().to = to;
        } else {
            spans.push_back({bars[b], to});
        }
    }
    return spans;
}

SongMessages with_clicks(const SongMessages& song, const std::vector<TimedMessage>& clicks) {
    SongMessages all;
    all.set_ticks_per_quarter(song.ticks_per_quarter());
    all.reserve(song.size() + clicks.size());
    auto click = clicks.begin();
    for (auto it = song.begin(); it != song.end(); ++it) {
        const double t = (*it).t;
        for (; click != clicks.end() && click->t < t; ++click) {
            all.push_back(*click);
        }
        all.push_from(it);
    }
    for (; click != clicks.end(); ++click) {
        all.push_back(*click);
    }
    return all;
}

} // namespace tarvelo
