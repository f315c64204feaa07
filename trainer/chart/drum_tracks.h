#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/midi/gm_drums.h"
#include "trainer/chart/chart.h"

namespace tarvelo {

// The tracks the user treats as drums, read in two senses. An empty set means opposite things
// in them, so each reader names the sense it needs. A drum track that holds lane notes on the
// drum channel (one of `channel_bound`, the chart's drum_channel_tracks) plays drums on that
// channel only: its other channels are the song's other instruments, as in a file that keeps
// every channel in one track.
class DrumTrackFilter {
  public:
    DrumTrackFilter(const std::set<int>& tracks, const std::set<int>& channel_bound)
        : tracks_(tracks), channel_bound_(channel_bound) {}
    // The tracks as drums of this chart, whose channel-bound tracks it knows.
    DrumTrackFilter(const std::set<int>& tracks, const MidiChart& chart)
        : DrumTrackFilter(tracks, chart.drum_channel_tracks) {}

    // Judging, drawing and the lights: with an empty set every track takes part.
    bool takes_part(int track, int channel) const {
        return tracks_.empty() || is_drum_track(track, channel);
    }
    bool takes_part(const NoteEvent& ev) const { return takes_part(ev.track, ev.channel); }
    // The play modes and the outgoing drum-note mapping: with an empty set no track is a drum
    // track.
    bool is_drum_track(int track, int channel) const {
        return tracks_.count(track) > 0 &&
               (channel == gm::DRUM_CHANNEL || channel_bound_.count(track) == 0);
    }

  private:
    const std::set<int>& tracks_;
    const std::set<int>& channel_bound_;
};

// The automatic drum-track choice after a load: the track with the most channel-9 lane notes,
// or, where no lane note is on channel 9, the track with the most lane notes; ties go to the
// track whose first counted note comes first in chart order. Empty without lane notes.
std::vector<int> choose_drum_tracks(const MidiChart& chart);

// What the load's status line adds about the choice: where the file has lane notes but none on
// the drum channel, that none was found and which track was taken instead; else nothing.
std::string drum_choice_note(const MidiChart& chart, const std::vector<int>& chosen);

// The number of lane notes that are drum notes under the choice.
std::size_t drum_note_count(const MidiChart& chart, const std::set<int>& drum_tracks);

} // namespace tarvelo
