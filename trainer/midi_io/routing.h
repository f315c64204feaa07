#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "common/midi/message.h"
#include "trainer/base/play_timing.h"
#include "trainer/chart/chart.h"
#include "trainer/midi_io/play_mode.h"
#include "trainer/midi_io/ports.h"

namespace tarvelo {

// What decides where a song event goes.
struct RouteFilters {
    PlayMode mode = PlayMode::drums_only;
    std::set<int> drum_tracks;  // empty: every track counts for the lights, none is a drum track
    std::set<int> muted_tracks; // never sent to Audio Out
    std::set<int> muted_notes;  // lane mutes
    bool lane_mute_affects_led = false;
    std::set<int> drum_channel_tracks; // the chart's: drum tracks whose drums are on channel 9 only
    // Chart times, ascending, in which the song's notes do not sound where the clicks do: the
    // metronome's "Click only" and the gap click's silent bars. Note-offs still go, so that
    // nothing hangs.
    std::vector<TimeSpan> hushed;
    friend bool operator==(const RouteFilters&, const RouteFilters&) = default;
};

// The track of the metronome's clicks among the song's events: they sound where the count-in's
// clicks sound, past every filter, and nowhere else.
inline constexpr int CLICK_TRACK = -1;

// Whether an event goes to Audio Out: a channel message of an unmuted track, not a note of a
// muted lane on a drum track, and let through by the play mode.
bool should_send(const midi::Message& msg, int track, const RouteFilters& filters);
// A note-on with velocity 0 goes out as a note-off.
midi::Message normalize_msg(const midi::Message& msg);
// Notes of drum tracks go out folded onto their lane note (of a track among `channel_bound`, only
// those on the drum channel).
midi::Message map_outgoing_drum_note(const midi::Message& msg, int track,
                                     const std::set<int>& drum_tracks,
                                     const std::set<int>& channel_bound = {});
// The light controller knows one note per hi-hat and one per ride.
int fold_for_led(int note);
// What Audio Out receives for an event: a channel message the filters let through, a note-on
// with velocity 0 as a note-off, drum-track notes folded onto their lane note; or nothing.
std::optional<midi::Message> audio_message(const midi::Message& msg, int track,
                                           const RouteFilters& filters);
// What LED Out receives for an event: a drum-track note folded onto a lit lane, or nothing.
std::optional<midi::Message> led_message(const midi::Message& msg, int track,
                                         const RouteFilters& filters);

// What an output receives for a song event, or nothing.
using RouteFn = std::optional<midi::Message> (*)(const midi::Message& msg, int track,
                                                 const RouteFilters& filters);

// One usable output as the song reaches it: its open port and what its role sends there.
struct OutputDestination {
    OutputPort* port = nullptr;
    RouteFn route = nullptr;
    bool clicks = false; // the count-in's clicks sound here: the output that is heard
    friend bool operator==(const OutputDestination&, const OutputDestination&) = default;
};

// Sends the song's events as the play position passes them: each event of (last_cur, cur]
// once, in list order, visiting the destinations in their order for each.
class OutputRouter {
  public:
    double last_cur = 0.0; // play position up to which events have been handled

    // A new play-through: from just below chart time 0.0, so that the song's opening events
    // at 0.0 s go out too.
    void restart();
    // A new pass of a looped section: from just below its start.
    void restart_at(double t);

    // Sends the events between last_cur and cur to the usable outputs and moves last_cur on; a
    // position that went back sends nothing until it passes last_cur again. With the
    // play-through's timing, each event goes with the clock reading at which it falls due.
    void route(const SongMessages& events, double cur, const RouteFilters& filters,
               std::span<const OutputDestination> destinations,
               const PlayTiming* timing = nullptr);

    // The time of the first event after last_cur: the next one due; nothing when all are past.
    std::optional<double> next_event_time(const SongMessages& events);

  private:
    // Moves the cursor onto the first event after last_cur.
    SongMessages::const_iterator find_cursor(const SongMessages& events);

    // Index of the first entry after last_cur, checked against it before each use.
    std::size_t cursor_ = 0;
};

} // namespace tarvelo
