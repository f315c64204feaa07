#include <array>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tools/commands.h"
#include "tools/load_song.h"
#include "tools/options.h"
#include "trainer/chart/chart_folder.h"
#include "trainer/chart/drum_tracks.h"

namespace tarvelo::cli {

namespace {

using nlohmann::ordered_json;

// Writes JSON text piece by piece, as ordered_json::dump(-1) writes the same values, so that a
// song of millions of events needs no tree of them. Values go through the library's own
// serializer (numbers and strings byte for byte as dump writes them); the text is handed to the
// stream a block at a time.
class JsonWriter {
  public:
    explicit JsonWriter(std::ostream& out)
        : out_(out),
          serializer_(std::make_shared<nlohmann::detail::output_string_adapter<char>>(buffer_), ' ',
                      ordered_json::error_handler_t::replace) {}
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter() { flush(); }

    // Invalid UTF-8 in a string (none is produced today) is replaced, not fatal.
    void value(const ordered_json& v) {
        serializer_.dump(v, false, false, 0);
        if (buffer_.size() >= BLOCK) {
            flush();
        }
    }
    void text(std::string_view raw) { buffer_.append(raw); }
    void key(std::string_view name, bool first = false) {
        text(first ? "{" : ",");
        value(std::string(name));
        text(":");
    }
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    // An array written element by element.
    template <class Range, class Write> void array(const Range& items, Write write) {
        text("[");
        bool first = true;
        for (const auto& item : items) {
            if (!first) {
                text(",");
            }
            first = false;
            write(item);
        }
        text("]");
    }

  private:
    static constexpr std::size_t BLOCK = 1 << 20;
    std::ostream& out_;
    std::string buffer_;
    nlohmann::detail::serializer<ordered_json> serializer_;
};

// [t, kind, channel, track, then the kind's data fields]
void full_event_row(JsonWriter& out, const TimedMessage& ev) {
    const auto& m = ev.msg;
    std::array<int, 2> fields{};
    std::size_t count = 0;
    switch (m.kind()) {
    case midi::Kind::note_on:
    case midi::Kind::note_off:
        fields = {m.note(), m.velocity()};
        count = 2;
        break;
    case midi::Kind::polytouch:
        fields = {m.note(), m.value()};
        count = 2;
        break;
    case midi::Kind::control_change:
        fields = {m.control(), m.value()};
        count = 2;
        break;
    case midi::Kind::program_change:
        fields = {m.program(), 0};
        count = 1;
        break;
    case midi::Kind::aftertouch:
        fields = {m.value(), 0};
        count = 1;
        break;
    case midi::Kind::pitchwheel:
        fields = {m.pitch(), 0};
        count = 1;
        break;
    default:
        break;
    }
    out.text("[");
    out.value(ev.t);
    out.text(",");
    out.value(std::string(m.type()));
    out.text(",");
    out.value(m.channel());
    out.text(",");
    out.value(ev.track);
    for (std::size_t i = 0; i < count; ++i) {
        out.text(",");
        out.value(fields[i]);
    }
    out.text("]");
}

// The chart as one JSON object, key by key.
void write_chart_json(JsonWriter& out, const MidiChart& chart) {
    out.key("tpb", true);
    out.value(chart.tpb);
    out.key("length");
    out.value(chart.length);
    out.key("time_sig");
    out.value(ordered_json::array({chart.time_sig.first, chart.time_sig.second}));
    out.key("track_names");
    out.value(chart.track_names);
    out.key("channels_used");
    out.value(chart.channels_used);
    out.key("track_info");
    out.array(chart.track_info, [&](const TrackInfo& t) {
        out.value({{"index", t.index}, {"name", t.name}, {"channels", t.channels}});
    });
    const std::vector<int> drums = choose_drum_tracks(chart);
    out.key("drum_tracks");
    out.value(drums);
    // Which of the events the trainer judges and draws as drums, and how a stroke meets them.
    out.key("drum_channel_tracks");
    out.value(chart.drum_channel_tracks);
    out.key("drum_notes");
    out.value(drum_note_count(chart, {drums.begin(), drums.end()}));
    out.key("paired_lanes");
    out.value(chart.paired_lanes);
    out.key("events");
    out.array(chart.events, [&](const NoteEvent& ev) {
        out.text("[");
        out.value(ev.t);
        for (const int field : {int{ev.note}, int{ev.lane}, int{ev.channel}, int{ev.track}}) {
            out.text(",");
            out.value(field);
        }
        out.text("]");
    });
    out.key("beats");
    out.array(chart.beats, [&](double t) { out.value(t); });
    out.key("bars");
    out.array(chart.bars, [&](double t) { out.value(t); });
    out.key("full_events");
    out.array(chart.full_events, [&](const TimedMessage& ev) { full_event_row(out, ev); });
    out.text("}");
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
    if (!read_difficulty(*options, difficulty)) {
        return 1;
    }
    std::optional<MidiChart> chart;
    try {
        chart = load_any(path_from_utf8(args[0]), difficulty);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    {
        JsonWriter out(std::cout);
        write_chart_json(out, *chart);
        out.text("\n");
    }
    return 0;
}

} // namespace tarvelo::cli
