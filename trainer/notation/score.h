#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "trainer/chart/chart.h"

namespace tarvelo::notation {

// Divisions of a quarter note: a beat of any value from a whole note to a sixteenth splits
// into four sixteenths and three triplets alike.
inline constexpr int DIVISIONS = 48;

// One drum note as written.
struct WrittenNote {
    int lane = 0;
    double t = 0.0;        // the chart time it was quantised from
    bool ghost = false;    // far softer than the lane's usual: in parentheses
    bool accent = false;   // clearly harder than the lane's usual
    bool off_grid = false; // fits neither grid: kept at its nearest point, marked
    std::size_t event = 0; // its index in the chart's events: where its judgement is found
};

// A hook is a short beam on a lone note of a shorter value inside a beamed group.
enum class Beam { none, begin, continued, end, forward_hook, backward_hook };
enum class Tuplet { none, start, inside, stop };

// A note, a chord or a rest (no notes) of one voice.
struct Element {
    int start = 0;    // divisions from the measure's start
    int duration = 0; // divisions
    // Note value as a power of two of a whole note (0 whole, 2 quarter, 4 sixteenth); -1 for a
    // whole-measure rest.
    int value = 2;
    bool dotted = false;
    bool triplet = false; // three in the time of two
    Tuplet tuplet = Tuplet::none;
    Beam beam = Beam::none;  // the eighths' beam
    Beam beam2 = Beam::none; // the sixteenths' beam
    std::vector<WrittenNote> notes; // low to high on the staff; empty for a rest
};

struct Voice {
    std::vector<Element> elements;
};

struct Measure {
    int number = 1;
    int beats = 4;     // beats in this measure
    int beat_type = 4; // the beat's value
    int duration = 0;  // divisions
    double tempo = 0.0; // quarter notes per minute at the measure's first beat
    bool show_time = false;
    bool show_tempo = false;
    std::array<Voice, 2> voices; // hands (stems up), feet (stems down)
    // The chart time of each beat's start, and of the measure's end after them.
    std::vector<double> beat_times;
};

struct Score {
    std::vector<Measure> measures;
};

// The drum part of a chart (the tracks the automatic drum-track choice takes) written as
// measures on the chart's beat and bar grid. Throws std::runtime_error with the text meant for
// the user where the song has no drum notes, no beat grid, or a beat value below a sixteenth.
Score build_score(const MidiChart& chart);

} // namespace tarvelo::notation
