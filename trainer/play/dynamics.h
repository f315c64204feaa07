#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "trainer/base/dynamics.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/drum_tracks.h"

namespace tarvelo {

// What a stroke's dynamics came to against its note's; one byte, as the judging keeps one per
// note of the song.
enum class DynamicsVerdict : std::uint8_t { right, too_soft, too_loud };

std::string_view dynamics_text(Dynamics dynamics);      // "ghost", "normal", "accent"
std::string_view verdict_text(DynamicsVerdict verdict); // "right", "too soft", "too loud"

// The intended dynamics of a chart's notes, read from each note's velocity against the other
// notes of its lane in the same song, so that a file written loud throughout or soft throughout
// is read the same way:
// - a lane whose velocities all lie within ONE_LEVEL_SPREAD of each other plays at one level:
//   all its notes are normal (files without dynamics, and humanised ones);
// - otherwise the lane's reference level is its median velocity (the upper one of an even
//   count); a note at most GHOST_RATIO of the reference and at least GHOST_STEP below it is a
//   ghost note, a note at least ACCENT_RATIO of the reference and at least ACCENT_STEP above it
//   is an accent, everything between is normal.
// With a reference of 100: ghosts up to 70, accents from 112. Notes of tracks that do not take
// part in the judging count as normal and do not move their lane's reference.
struct SongDynamics {
    static constexpr int ONE_LEVEL_SPREAD = 10;
    static constexpr double GHOST_RATIO = 0.7;
    static constexpr int GHOST_STEP = 15;
    static constexpr double ACCENT_RATIO = 1.12;
    static constexpr int ACCENT_STEP = 10;

    std::vector<Dynamics> of_note; // one per chart event, in the chart's order
    // Some note is a ghost note or an accent: without one the song has no dynamics to judge.
    bool present = false;

    Dynamics at(std::size_t event) const {
        return event < of_note.size() ? of_note[event] : Dynamics::normal;
    }
};
SongDynamics intended_dynamics(const MidiChart& chart, const DrumTrackFilter& drums);

// Right when played as meant; a ghost note played normally or as an accent is too loud, an
// accent played normally or as a ghost note too soft, and so on by their order.
DynamicsVerdict dynamics_verdict(Dynamics intended, Dynamics played);

} // namespace tarvelo
