#include "trainer/play/dynamics.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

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
    auto lane_of_note = [&](const NoteEvent& ev) -> std::optional<std::size_t> {
        if (drums.takes_part(ev) && ev.lane >= 0 &&
            static_cast<std::size_t>(ev.lane) < LANE_ORDER.size()) {
            return static_cast<std::size_t>(ev.lane);
        }
        return std::nullopt;
    };
    // Each lane's velocities as counts, so that a song of millions of notes needs no list of
    // them: the spread and the median read from the counts are those of the sorted velocities.
    using Counts = std::array<std::size_t, 256>;
    std::vector<Counts> counts(LANE_ORDER.size(), Counts{});
    for (const NoteEvent& ev : chart.events) {
        if (const auto lane = lane_of_note(ev)) {
            ++counts[*lane][ev.velocity];
        }
    }
    struct Reference {
        bool spread = false;
        double velocity = 0.0;
    };
    std::array<Reference, LANE_ORDER.size()> references{};
    for (std::size_t lane = 0; lane < LANE_ORDER.size(); ++lane) {
        const Counts& c = counts[lane];
        std::size_t total = 0;
        int lowest = -1, highest = -1;
        for (int v = 0; v < static_cast<int>(c.size()); ++v) {
            if (c[static_cast<std::size_t>(v)] > 0) {
                total += c[static_cast<std::size_t>(v)];
                lowest = lowest < 0 ? v : lowest;
                highest = v;
            }
        }
        if (total == 0 || highest - lowest <= SongDynamics::ONE_LEVEL_SPREAD) {
            continue;
        }
        // The velocity at rank total / 2 of the sorted ones.
        std::size_t below = 0;
        int median = lowest;
        for (int v = lowest; v <= highest; ++v) {
            below += c[static_cast<std::size_t>(v)];
            if (below > total / 2) {
                median = v;
                break;
            }
        }
        references[lane] = {true, static_cast<double>(median)};
    }
    for (std::size_t i = 0; i < chart.events.size(); ++i) {
        const NoteEvent& ev = chart.events[i];
        const auto lane = lane_of_note(ev);
        if (!lane || !references[*lane].spread) {
            continue;
        }
        const double reference = references[*lane].velocity;
        const int v = ev.velocity;
        if (v <= reference * SongDynamics::GHOST_RATIO && v <= reference - SongDynamics::GHOST_STEP) {
            song.of_note[i] = Dynamics::ghost;
            song.present = true;
        } else if (v >= reference * SongDynamics::ACCENT_RATIO &&
                   v >= reference + SongDynamics::ACCENT_STEP) {
            song.of_note[i] = Dynamics::accent;
            song.present = true;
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
