#pragma once

#include <vector>

#include "common/midi/gm_drums.h"
#include "trainer/chart/chart.h"

namespace tarvelo {

// Clicks placed between the song's beats. A beat is the one of the chart's beat grid: the time
// signature's denominator (a quarter in 3/4, an eighth in 6/8).
enum class Subdivision { none, eighths, sixteenths, triplets };

// How many clicks a beat holds with a subdivision, the beat's own included.
int clicks_per_beat(Subdivision sub);

// One click of the metronome at a chart time. Level 0 is the beat itself; 1 the click halfway
// through it (the "and") or a triplet's click; 2 the sixteenths between those.
struct MetronomeClick {
    double t = 0.0;
    bool accent = false; // the first beat of a bar
    int level = 0;
    friend bool operator==(const MetronomeClick&, const MetronomeClick&) = default;
};

// The metronome sounds as the count-in does: the General MIDI side stick on the drum channel,
// an ordinary beat at the count-in's velocity; the bar's first beat louder, subdivisions softer
// so that the beat stays clear among them.
inline constexpr int CLICK_CHANNEL = gm::DRUM_CHANNEL;
inline constexpr int CLICK_NOTE = gm::SIDE_STICK;
inline constexpr int CLICK_VELOCITY = 100;
inline constexpr int CLICK_ACCENT_VELOCITY = 127;
inline constexpr int SUBDIVISION_VELOCITY = 70;
inline constexpr int SIXTEENTH_VELOCITY = 50;
int click_velocity(const MetronomeClick& click);

// Every beat of the song in chart order, a beat that starts a bar accented, and the subdivisions
// spread evenly between each beat and the next: each beat is as long as the tempo made it, so
// the subdivisions follow the tempo changes. A change inside a beat is spread over that beat:
// the chart keeps the beats' times, not the tempo map. The last beat has no next one and so no
// subdivisions. A chart without a beat grid (SMPTE timing) has no clicks.
std::vector<MetronomeClick> metronome_clicks(const MidiChart& chart, Subdivision sub);

} // namespace tarvelo
