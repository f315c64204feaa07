#include "trainer/midi_io/routing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/midi_io/output_slot.h"

namespace tarvelo {

namespace {

// Where the outputs restart: just below chart time 0.0, so that the first window of a
// play-through, (last, cur], takes the song's opening events at 0.0 s as well.
constexpr double OUTPUT_RESTART = -1e-9;

// Whether t falls in one of the ascending spans.
bool in_spans(const std::vector<TimeSpan>& spans, double t) {
    const auto after = std::upper_bound(spans.begin(), spans.end(), t,
                                        [](double v, const TimeSpan& s) { return v < s.from; });
    return after != spans.begin() && std::prev(after)->contains(t);
}

} // namespace

bool should_send(const midi::Message& msg, int track, const RouteFilters& filters) {
    // The seven channel-message kinds; sysex, meta and system events never go out.
    if (!msg.is_channel()) {
        return false;
    }
    if (filters.muted_tracks.count(track) != 0) {
        return false;
    }
    const bool drum = DrumTrackFilter(filters.drum_tracks, filters.drum_channel_tracks)
                          .is_drum_track(track, msg.channel());
    if (drum && msg.is_note() && filters.muted_notes.count(fold_note(msg.note())) != 0) {
        return false;
    }
    switch (filters.mode) {
    case PlayMode::drums_only:
        return drum;
    case PlayMode::all_except_drums:
        return !drum;
    case PlayMode::all_instruments:
        break;
    }
    return true;
}

midi::Message normalize_msg(const midi::Message& msg) {
    if (msg.is_note_on() && msg.velocity() == 0) {
        return midi::Message::note_off(msg.channel(), msg.note(), 0, msg.delta());
    }
    return msg;
}

midi::Message map_outgoing_drum_note(const midi::Message& msg, int track,
                                     const std::set<int>& drum_tracks,
                                     const std::set<int>& channel_bound) {
    if (!msg.is_note() ||
        !DrumTrackFilter(drum_tracks, channel_bound).is_drum_track(track, msg.channel())) {
        return msg;
    }
    const int folded = fold_note(msg.note());
    return is_lane_note(folded) ? msg.with_note(folded) : msg;
}

int fold_for_led(int note) {
    switch (note) {
    case gm::CLOSED_HI_HAT:
    case gm::PEDAL_HI_HAT:
    case gm::OPEN_HI_HAT:
        return gm::CLOSED_HI_HAT;
    case gm::RIDE_CYMBAL_1:
    case gm::RIDE_BELL:
    case gm::RIDE_CYMBAL_2:
        return gm::RIDE_CYMBAL_1;
    default:
        return note;
    }
}

std::optional<midi::Message> audio_message(const midi::Message& msg, int track,
                                           const RouteFilters& filters) {
    if (track == CLICK_TRACK) {
        return msg;
    }
    if (!should_send(msg, track, filters)) {
        return std::nullopt;
    }
    return map_outgoing_drum_note(normalize_msg(msg), track, filters.drum_tracks,
                                  filters.drum_channel_tracks);
}

std::optional<midi::Message> led_message(const midi::Message& msg, int track,
                                         const RouteFilters& filters) {
    if (track == CLICK_TRACK || !msg.is_note() || !DrumTrackFilter(filters.drum_tracks, filters.drum_channel_tracks)
                               .takes_part(track, msg.channel())) {
        return std::nullopt;
    }
    const midi::Message m = map_outgoing_drum_note(normalize_msg(msg), track, filters.drum_tracks,
                                                   filters.drum_channel_tracks);
    const int folded = fold_for_led(m.note());
    if (!is_lane_note(folded)) {
        return std::nullopt;
    }
    if (filters.lane_mute_affects_led && filters.muted_notes.count(folded) != 0) {
        return std::nullopt;
    }
    return m.with_note(folded);
}

void OutputRouter::restart() {
    last_cur = OUTPUT_RESTART;
}

void OutputRouter::restart_at(double t) {
    last_cur = std::nextafter(t, -INFINITY);
}

SongMessages::const_iterator OutputRouter::find_cursor(const SongMessages& events) {
    // Start, the play reset and a new chart move last_cur or the list under it, so the cursor is
    // checked in O(1) and searched again when it no longer fits; the entries are in time
    // order, so the search finds what a walk would.
    const std::size_t n = events.size();
    const std::size_t i = cursor_;
    if (i <= n) {
        // One read and one step of the list's walk for both neighbours.
        auto it = events.iterator_at(i == 0 ? 0 : i - 1);
        bool fits = true;
        if (i > 0) {
            fits = it->t <= last_cur;
            ++it;
        }
        if (fits && (i == n || it->t > last_cur)) {
            return it;
        }
    }
    cursor_ = events.upper_bound(last_cur);
    return events.iterator_at(cursor_);
}

void OutputRouter::route(const SongMessages& events, double cur,
                         const RouteFilters& filters,
                         std::span<const OutputDestination> destinations,
                         const PlayTiming* timing) {
    if (cur < last_cur) {
        // Tempo lowered or offset reduced: wait until the position passes what went out.
        return;
    }
    auto it = find_cursor(events);
    for (; it != events.end(); ++it) {
        const TimedMessage entry = *it;
        if (entry.t > cur) {
            break;
        }
        const std::optional<double> due = timing ? timing->clock_at(entry.t) : std::nullopt;
        const bool hushed = entry.track != CLICK_TRACK && entry.msg.is_note_on() &&
                            in_spans(filters.hushed, entry.t);
        for (const OutputDestination& to : destinations) {
            if (hushed && to.clicks) {
                continue;
            }
            if (const auto m = to.route(entry.msg, entry.track, filters)) {
                if (entry.track == CLICK_TRACK) {
                    send_click_quietly(*to.port, *m, due);
                } else {
                    send_quietly(*to.port, *m, due);
                }
            }
        }
    }
    cursor_ = it.index();
    last_cur = cur;
}

std::optional<double> OutputRouter::next_event_time(const SongMessages& events) {
    const auto it = find_cursor(events);
    if (it == events.end()) {
        return std::nullopt;
    }
    return it->t;
}

} // namespace tarvelo
