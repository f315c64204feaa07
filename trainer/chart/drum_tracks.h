#pragma once

#include <set>
#include <vector>

#include "trainer/chart/chart.h"

namespace tarvelo {

// The tracks the user treats as drums, read in two senses. An empty set means opposite things
// in them, so each reader names the sense it needs.
class DrumTrackFilter {
  public:
    explicit DrumTrackFilter(const std::set<int>& tracks) : tracks_(tracks) {}

    // Judging, drawing and the lights: with an empty set every track takes part.
    bool takes_part(int track) const { return tracks_.empty() || tracks_.count(track) > 0; }
    // The play modes and the outgoing drum-note mapping: with an empty set no track is a drum
    // track.
    bool is_drum_track(int track) const { return tracks_.count(track) > 0; }

  private:
    const std::set<int>& tracks_;
};

// The automatic drum-track choice after a load: the track with the most channel-9 lane notes,
// or, where no lane note is on channel 9, the track with the most lane notes; ties go to the
// track whose first counted note comes first in chart order. Empty without lane notes.
std::vector<int> choose_drum_tracks(const MidiChart& chart);

} // namespace tarvelo
