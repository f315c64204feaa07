#include "trainer/play/dynamics.h"

#include <algorithm>
#include <array>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {

std::string_view dynamics_text(Dynamics dynamics) {
    switch (dynamics) {
    case Dynamics::ghost:
        return "ghost";
    case Dynamics::accent:
        return "accent";
    case Dynamics::normal:
        break;
    }
    return "normal";
}

std::string_view verdict_text(DynamicsVerdict verdict) {
    switch (verdict) {
    case DynamicsVerdict::too_soft:
        return "too soft";
    case DynamicsVerdict::too_loud:
        return "too loud";
    case DynamicsVerdict::right:
        break;
    }
    return "right";
}

SongDynamics intended_dynamics(const MidiChart& chart, const DrumTrackFilter& drums) {
    SongDynamics song;
    song.of_note.assign(chart.events.size(), Dynamics::normal);
    std::array<std::vector<std::size_t>, LANE_ORDER.size()> lanes;
    for (std::size_t i = 0; i < chart.events.size(); ++i) {
        const NoteEvent& ev = chart.events[i];
        if (drums.takes_part(ev) && ev.lane >= 0 &&
            static_cast<std::size_t>(ev.lane) < lanes.size()) {
            lanes[static_cast<std::size_t>(ev.lane)].push_back(i);
        }
    }
    std::vector<int> velocities;
    for (const std::vector<std::size_t>& notes : lanes) {
        if (notes.empty()) {
            continue;
        }
        velocities.clear();
        for (std::size_t i : notes) {
            velocities.push_back(chart.events[i].velocity);
        }
        std::sort(velocities.begin(), velocities.end());
        if (velocities.back() - velocities.front() <= SongDynamics::ONE_LEVEL_SPREAD) {
            continue;
        }
        const double reference = velocities[velocities.size() / 2];
        for (std::size_t i : notes) {
            const int v = chart.events[i].velocity;
            if (v <= reference * SongDynamics::GHOST_RATIO &&
                v <= reference - SongDynamics::GHOST_STEP) {
                song.of_note[i] = Dynamics::ghost;
                song.present = true;
            } else if (v >= reference * SongDynamics::ACCENT_RATIO &&
                       v >= reference + SongDynamics::ACCENT_STEP) {
                song.of_note[i] = Dynamics::accent;
                song.present = true;
            }
        }
    }
    return song;
}

DynamicsVerdict dynamics_verdict(Dynamics intended, Dynamics played) {
    if (played == intended) {
        return DynamicsVerdict::right;
    }
    return static_cast<int>(played) < static_cast<int>(intended) ? DynamicsVerdict::too_soft
                                                                 : DynamicsVerdict::too_loud;
}

} // namespace tarvelo
