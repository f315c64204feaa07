/*
 * Picks the track whose notes are taken as the drums of a chart, words the status text about that
 * pick and counts the notes it covers. The pick and the text both ask whether a note lies on the
 * drum channel, so they agree on when the fallback to all channels was used. The count goes
 * through DrumTrackFilter, where an empty set lets every note count.
 */
#include <algorithm>
#include <cstddef>
#include <map>

#include "trainer/chart/drum_tracks.h"

namespace tarvelo {

namespace {

struct TrackCount {
    std::size_t count = 0;
    std::size_t first = 0; // position of the first counted note in chart order
};

// The track with the most counted notes; on equal counts the one whose first counted note
// comes earliest. -1 when no note counts.
template <typename Counts> int busiest(const std::vector<NoteEvent>& events, Counts counts) {
    std::map<int, TrackCount> per_track;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!counts(events[i])) {
            continue;
        }
        // An entry that exists is left alone, so first keeps the index of the track's earliest
        // counted note: notes on tracks 2, 1, 2 leave track 2 with count 2 and first 0.
        ++per_track.try_emplace(events[i].track, TrackCount{0, i}).first->second.count;
    }
    int best = -1;
    TrackCount best_count;
    for (const auto& [track, c] : per_track) {
        if (best < 0 || c.count > best_count.count ||
            (c.count == best_count.count && c.first < best_count.first)) {
            best = track;
            best_count = c;
        }
    }
    return best;
}

} // namespace

std::vector<int> choose_drum_tracks(const MidiChart& chart) {
    if (chart.events.empty()) {
        return {};
    }
    int track =
        busiest(chart.events, [](const NoteEvent& ev) { return ev.channel == gm::DRUM_CHANNEL; });
    if (track < 0) {
        // The events are not empty here and each one counts, so this pass finds a track.
        track = busiest(chart.events, [](const NoteEvent&) { return true; });
    }
    return {track};
}

std::string drum_choice_note(const MidiChart& chart, const std::vector<int>& chosen) {
    if (chosen.empty() ||
        std::any_of(chart.events.begin(), chart.events.end(),
                    [](const NoteEvent& ev) { return ev.channel == gm::DRUM_CHANNEL; })) {
        return {};
    }
    const int track = chosen.front();
    std::string note = "no drum channel found, drums from track " + std::to_string(track);
    // A track number outside track_names is reported without a name.
    if (track >= 0 && static_cast<std::size_t>(track) < chart.track_names.size()) {
        note += " \"" + chart.track_names[static_cast<std::size_t>(track)] + "\"";
    }
    return note;
}

std::size_t drum_note_count(const MidiChart& chart, const std::set<int>& drum_tracks) {
    const DrumTrackFilter drums(drum_tracks, chart.drum_channel_tracks);
    return static_cast<std::size_t>(
        std::count_if(chart.events.begin(), chart.events.end(),
                      [&](const NoteEvent& ev) { return drums.takes_part(ev); }));
}

} // namespace tarvelo
