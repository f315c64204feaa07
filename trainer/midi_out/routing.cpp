#include <algorithm>
#include <exception>

#include "trainer/app/app.h"

namespace tarvelo {

namespace {

// The light controller knows one note per hi-hat and one per ride.
int fold_for_led(int note) {
    switch (note) {
    case 42:
    case 44:
    case 46:
        return 42;
    case 51:
    case 53:
    case 59:
        return 51;
    default:
        return note;
    }
}

} // namespace

void App::route_output(double cur_audio) {
    if (!chart) {
        return;
    }
    const double last = _last_cur;
    if (cur_audio < last) {
        // Tempo lowered or offset reduced: wait until the position passes what went out.
        return;
    }
    const std::vector<TimedMessage>& events = chart->full_events;
    const std::size_t n = events.size();
    // The cursor is the first entry after `last`. Start, the play reset and a new chart move
    // `last` or the list under it, so it is checked in O(1) and searched again when it no
    // longer fits; the entries are in time order, so the search finds what a walk would.
    std::size_t i = route_cursor_;
    const bool fits =
        i <= n && (i == 0 || events[i - 1].t <= last) && (i == n || events[i].t > last);
    if (!fits) {
        i = static_cast<std::size_t>(
            std::upper_bound(events.begin(), events.end(), last,
                             [](double t, const TimedMessage& e) { return t < e.t; }) -
            events.begin());
    }
    const bool audio_usable = sound_on.get() && out_port != nullptr;
    const bool led_usable = led_enabled.get() && led_out_port != nullptr;
    for (; i < n && events[i].t <= cur_audio; ++i) {
        if (audio_usable) {
            send_to_audio(events[i]);
        }
        if (led_usable) {
            send_to_led(events[i]);
        }
    }
    route_cursor_ = i;
    _last_cur = cur_audio;
}

void App::send_to_audio(const TimedMessage& entry) {
    if (!_should_send(entry.msg, entry.track)) {
        return;
    }
    try {
        out_port->send(_map_outgoing_drum_note(_normalize_msg(entry.msg), entry.track));
    } catch (const std::exception&) {
        // Lost on this port only; the song goes on.
    }
}

void App::send_to_led(const TimedMessage& entry) {
    if (!entry.msg.is_note()) {
        return;
    }
    if (!drum_tracks.empty() && drum_tracks.count(entry.track) == 0) {
        return;
    }
    try {
        const midi::Message m = _map_outgoing_drum_note(_normalize_msg(entry.msg), entry.track);
        const int folded = fold_for_led(m.note());
        if (!is_lane_note(folded)) {
            return;
        }
        if (lane_mute_affects_led.get() && muted_notes.count(folded) != 0) {
            return;
        }
        led_out_port->send(m.with_note(folded));
    } catch (const std::exception&) {
        // Lost on this port only; the song goes on.
    }
}

bool App::_should_send(const midi::Message& msg, int track_index) const {
    // The seven channel-message kinds; sysex, meta and system events never go out.
    if (!msg.is_channel()) {
        return false;
    }
    if (muted_tracks.count(track_index) != 0) {
        return false;
    }
    const bool drum = !drum_tracks.empty() && drum_tracks.count(track_index) != 0;
    if (drum && msg.is_note() && muted_notes.count(fold_note(msg.note())) != 0) {
        return false;
    }
    const std::string& mode = play_mode.get();
    if (mode == "Drums only") {
        return drum;
    }
    if (mode == "All except drums") {
        return !drum;
    }
    return true;
}

midi::Message App::_normalize_msg(const midi::Message& msg) const {
    if (msg.is_note_on() && msg.velocity() == 0) {
        return midi::Message::note_off(msg.channel(), msg.note(), 0, msg.delta());
    }
    return msg;
}

midi::Message App::_map_outgoing_drum_note(const midi::Message& msg, int track_index) const {
    if (drum_tracks.empty() || !msg.is_note()) {
        return msg;
    }
    const int folded = fold_note(msg.note());
    if (is_lane_note(folded) && drum_tracks.count(track_index) != 0) {
        return msg.with_note(folded);
    }
    return msg;
}

} // namespace tarvelo
