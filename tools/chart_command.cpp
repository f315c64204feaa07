#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "common/text.h"
#include "tools/commands.h"
#include "tools/options.h"
#include "trainer/chart/chart_folder.h"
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
    const std::vector<int> drums = choose_drum_tracks(chart);
    out["drum_tracks"] = drums;
    // Which of the events the trainer judges and draws as drums, and how a stroke meets them.
    out["drum_channel_tracks"] = chart.drum_channel_tracks;
    out["drum_notes"] = drum_note_count(chart, {drums.begin(), drums.end()});
    out["paired_lanes"] = chart.paired_lanes;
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

// A folder is read as a rhythm-game song folder, a file named notes.mid or ending in .chart as
// its chart (with the song.ini beside it), anything else as a MIDI song.
MidiChart load_any(const std::filesystem::path& path, Difficulty difficulty) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return load_chart_folder(path, difficulty).chart;
    }
    const std::string name = ascii_lower(path_to_utf8(path.filename()));
    if (name == "notes.mid" || name.ends_with(".chart")) {
        return load_chart_file(path, difficulty).chart;
    }
    return MidiChart::load_from_file(path);
}

} // namespace

// Prints the chart of one song as a JSON object; a song that does not load prints the
// loader's text on stderr and nothing on stdout.
int chart_command(const std::vector<std::string>& args) {
    const auto options = args.empty()
                             ? std::nullopt
                             : parse_options({args.begin() + 1, args.end()}, {"--difficulty"}, {});
    if (!options || args[0].starts_with("--")) {
        std::cerr << "usage: tarvelo-cli chart FILE|FOLDER [--difficulty D]\n";
        return 2;
    }
    Difficulty difficulty = Difficulty::expert;
    if (const auto it = options->find("--difficulty"); it != options->end()) {
        const auto chosen = difficulty_from_name(it->second);
        if (!chosen) {
            std::cerr << "unknown difficulty: " << it->second
                      << " (Expert, Hard, Medium or Easy)\n";
            return 1;
        }
        difficulty = *chosen;
    }
    std::string text;
    try {
        const MidiChart chart = load_any(path_from_utf8(args[0]), difficulty);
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
