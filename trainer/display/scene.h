#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/display/canvas.h"
#include "trainer/play/dynamics.h"

namespace tarvelo {

namespace notation {
struct Sheet;
}

// Lane icons by lane note.
using LaneIcons = std::map<int, std::shared_ptr<const Image>>;

// Everything a view draws from, for one repaint.
struct Scene {
    const MidiChart* chart = nullptr; // the loaded song; nullptr while none is
    double time = 0.0;                // the visual time the chart is drawn at
    int w = 0;                        // canvas size in whole pixels
    int h = 0;
    const LaneColors& colors;
    const std::set<int>& muted_notes;
    const std::set<int>& drum_tracks; // empty: every track's notes are drawn
    const LaneIcons& icons;
    // A looped section's bounds, shown on the highway; none while no loop is on.
    std::optional<TimeSpan> section = std::nullopt;
    // "Show dynamics": ghost notes drawn smaller, accents ringed and judged notes marked too
    // soft or too loud. Off, the dynamics below are not looked at.
    bool show_dynamics = false;
    const SongDynamics* dynamics = nullptr; // per chart note: how hard it is meant
    // Per chart note, once judged: how its stroke's dynamics came out.
    const std::vector<std::optional<DynamicsVerdict>>* verdicts = nullptr;
    // The song laid out as sheet music for this canvas, where the notation view is shown.
    const notation::Sheet* sheet = nullptr;
    // "Bars on the progress line": how each bar went over the song's last play-throughs (see
    // bar_badness), drawn under the progress line; nullptr while the switch is off.
    const std::vector<std::optional<double>>* bar_badness = nullptr;
};

} // namespace tarvelo
