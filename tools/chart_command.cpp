#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tools/commands.h"
#include "trainer/chart/drum_tracks.h"

namespace tarvelo::cli {

namespace {

using nlohmann::ordered_json;

// [t, kind, channel, track, then the kind's data fields]
ordered_json full_event_row(const TimedMessage& ev) {
    const midi::Message& m = ev.msg;
    ordered_json row = ordered_json::array({ev.t, std::string(m.type()), m.channel(), ev.track});
    switch (m.kind()) {
    case midi::Kind::note_on:
    case midi::Kind::note_off:
        row.push_back(m.note());
        row.push_back(m.velocity());
        break;
    case midi::Kind::polytouch:
        row.push_back(m.note());
        row.push_back(m.value());
        break;
    case midi::Kind::control_change:
        row.push_back(m.control());
        row.push_back(m.value());
        break;
    case midi::Kind::program_change:
        row.push_back(m.program());
        break;
    case midi::Kind::aftertouch:
        row.push_back(m.value());
        break;
    case midi::Kind::pitchwheel:
        row.push_back(m.pitch());
        break;
    default:
        break;
    }
    return row;
}

ordered_json chart_json(const MidiChart& chart) {
    ordered_json out;
    out["tpb"] = chart.tpb;
    out["length"] = chart.length;
    out["time_sig"] = ordered_json::array({chart.time_sig.first, chart.time_sig.second});
    out["track_names"] = chart.track_names;
    out["channels_used"] = chart.channels_used;
    ordered_json info = ordered_json::array();
    for (const TrackInfo& t : chart.track_info) {
        info.push_back({{"index", t.index}, {"name", t.name}, {"channels", t.channels}});
    }
    out["track_info"] = std::move(info);
    out["drum_tracks"] = choose_drum_tracks(chart);
    ordered_json events = ordered_json::array();
    for (const NoteEvent& ev : chart.events) {
        events.push_back(ordered_json::array({ev.t, ev.note, ev.lane, ev.channel, ev.track}));
    }
    out["events"] = std::move(events);
    out["beats"] = chart.beats;
    out["bars"] = chart.bars;
    ordered_json full = ordered_json::array();
    for (const TimedMessage& ev : chart.full_events) {
        full.push_back(full_event_row(ev));
    }
    out["full_events"] = std::move(full);
    return out;
}

} // namespace

// Prints the chart of one file as a JSON object; a file that does not load prints the
// loader's text on stderr and nothing on stdout.
int chart_command(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: tarvelo-cli chart FILE\n";
        return 2;
    }
    std::string text;
    try {
        const MidiChart chart = MidiChart::load_from_file(path_from_utf8(args[0]));
        // Invalid UTF-8 in a track name (none is produced today) is replaced, not fatal.
        text = chart_json(chart).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << text << "\n";
    return 0;
}

} // namespace tarvelo::cli
