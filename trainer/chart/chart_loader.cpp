#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "common/midi/gm_drums.h"
#include "common/midi/smf.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {

namespace {

constexpr std::int64_t DEFAULT_TEMPO = 500'000;

// SMPTE timing as ticks per "quarter" with a fixed tempo, so that the one conversion
// delta x tempo / (tpb x 1e6) gives ticks / (frames per second x ticks per frame).
// 29 stands for 29.97 (drop-frame) frames per second.
struct Timing {
    std::int64_t tpb = 0;
    std::optional<std::int64_t> fixed_tempo; // SMPTE: set_tempo events do not apply
};

Timing timing_of(const midi::Division& div) {
    if (!div.smpte) {
        if (div.ticks_per_quarter <= 0) {
            throw midi::MidiFileError(
                "invalid MIDI header: " + std::to_string(div.ticks_per_quarter) +
                " ticks per quarter note");
        }
        return {div.ticks_per_quarter, std::nullopt};
    }
    if (div.frames_per_second <= 0 || div.ticks_per_frame <= 0) {
        throw midi::MidiFileError("invalid MIDI header: SMPTE timing without frames or ticks");
    }
    if (div.frames_per_second == 29) {
        return {std::int64_t{2997} * div.ticks_per_frame, 100'000'000};
    }
    return {std::int64_t{div.frames_per_second} * div.ticks_per_frame, 1'000'000};
}

// One beat or bar grid. Points are placed backwards from each message with the tempo that
// held since the previous message. A length of 0 ticks (numerator 0, or a denominator too
// large for the division) pauses the grid until a time signature gives it a length again; it
// then restarts at that time signature.
class Grid {
  public:
    Grid(std::vector<double>& points, std::int64_t length) : points_(points), length_(length) {}

    void place_up_to(std::int64_t tick, double time, std::int64_t tempo, std::int64_t tpb) {
        while (length_ > 0 && next_ <= tick && points_.size() < MidiChart::MAX_GRID_POINTS) {
            points_.push_back(time - MidiChart::_ticks_to_seconds(tick - next_, tempo, tpb));
            last_ = next_;
            next_ += length_;
        }
    }

    // A new length from a time signature at `tick`, the grid placed up to it.
    void change_length(std::int64_t length, std::int64_t tick, double time) {
        const bool was_paused = length_ <= 0;
        length_ = length;
        if (length_ <= 0) {
            return;
        }
        if (last_ == tick) {
            next_ = tick + length_;
        } else if (was_paused) {
            next_ = tick;
            place_up_to(tick, time, 0, 1);
        }
    }

  private:
    std::vector<double>& points_;
    std::int64_t length_;
    std::int64_t next_ = 0;
    std::int64_t last_ = -1; // none placed yet
};

std::int64_t beat_length(std::int64_t tpb, std::int64_t denominator) {
    return denominator > 0 ? tpb * 4 / denominator : 0;
}

// The next message of the merge: the smallest absolute tick, then the lowest track index.
struct Head {
    std::int64_t tick;
    std::size_t track;
    friend bool operator>(const Head& a, const Head& b) {
        return std::tie(a.tick, a.track) > std::tie(b.tick, b.track);
    }
};

// Turns the messages of a song, taken in chart order, into its chart.
class ChartBuilder {
  public:
    ChartBuilder(const midi::Division& division, std::size_t tracks, MidiChart& chart)
        : chart_(chart), timing_(timing_of(division)),
          tempo_(timing_.fixed_tempo.value_or(DEFAULT_TEMPO)),
          beats_(chart.beats, timing_.fixed_tempo ? 0 : beat_length(timing_.tpb, 4)),
          bars_(chart.bars, timing_.fixed_tempo ? 0 : beat_length(timing_.tpb, 4) * 4),
          names_(tracks) {
        chart_.tpb = division.smpte ? 0 : division.ticks_per_quarter;
        chart_.full_events.set_ticks_per_quarter(timing_.tpb);
    }

    // Exact sizes up front keep the peak memory of large songs down.
    void reserve(std::size_t channel_messages, std::size_t lane_notes) {
        chart_.full_events.reserve(channel_messages);
        chart_.events.reserve(lane_notes);
    }

    void walk(std::int64_t tick, const midi::Message& msg, int track) {
        time_ += MidiChart::_ticks_to_seconds(tick - last_tick_, tempo_, timing_.tpb);
        last_tick_ = tick;
        beats_.place_up_to(tick, time_, tempo_, timing_.tpb);
        bars_.place_up_to(tick, time_, tempo_, timing_.tpb);

        if (msg.is_meta()) {
            if (msg.meta_type() == midi::META_TRACK_NAME &&
                !names_[static_cast<std::size_t>(track)]) {
                names_[static_cast<std::size_t>(track)] = msg.text();
            }
            meta(tick, msg);
            return;
        }
        if (!msg.is_channel()) {
            return; // SysEx and system messages only move time and grid
        }
        channels_.set(static_cast<std::size_t>(msg.channel()));
        chart_.full_events.push_walked({time_, msg, track}, tick - last_message_tick_, tempo_);
        last_message_tick_ = tick;
        if (msg.is_note_on() && msg.velocity() > 0) {
            const int note = fold_note(msg.note());
            const int lane = lane_of(note);
            if (lane >= 0) {
                NoteEvent& ev = chart_.events.emplace_back();
                ev.t = time_;
                ev.note = static_cast<std::uint8_t>(note);
                ev.lane = static_cast<std::int16_t>(lane);
                ev.channel = static_cast<std::uint16_t>(msg.channel());
                ev.track = static_cast<std::uint16_t>(track);
                ev.velocity = static_cast<std::uint16_t>(msg.velocity());
            }
        }
    }

    // The chart's lists and figures once every message is in; the name of a track is its first
    // track name event, else "Track <index>".
    void finish() {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            chart_.track_names.push_back(names_[i] ? std::move(*names_[i])
                                                   : "Track " + std::to_string(i));
        }
        for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
            if (channels_.test(ch)) {
                chart_.channels_used.push_back(static_cast<int>(ch));
            }
        }
        chart_.length = time_;
        chart_.full_events.shrink_to_fit();
        std::vector<std::bitset<16>> lane_channels(names_.size());
        for (const NoteEvent& ev : chart_.events) {
            lane_channels[static_cast<std::size_t>(ev.track)].set(
                static_cast<std::size_t>(ev.channel));
        }
        for (std::size_t i = 0; i < names_.size(); ++i) {
            TrackInfo info{static_cast<int>(i), chart_.track_names[i], {}};
            for (std::size_t ch = 0; ch < 16; ++ch) {
                if (lane_channels[i].test(ch)) {
                    info.channels.push_back(static_cast<int>(ch));
                }
            }
            if (lane_channels[i].test(static_cast<std::size_t>(gm::DRUM_CHANNEL))) {
                chart_.drum_channel_tracks.insert(static_cast<int>(i));
            }
            chart_.track_info.push_back(std::move(info));
        }
    }

  private:
    void meta(std::int64_t tick, const midi::Message& msg) {
        if (msg.meta_type() == midi::META_SET_TEMPO) {
            if (!timing_.fixed_tempo) {
                tempo_ = msg.tempo();
            }
        } else if (msg.meta_type() == midi::META_TIME_SIGNATURE) {
            const std::int64_t numerator = msg.numerator();
            const std::int64_t denominator = msg.denominator();
            chart_.time_sig = {static_cast<int>(numerator),
                               static_cast<int>(std::min<std::int64_t>(denominator, 1 << 30))};
            if (!timing_.fixed_tempo) {
                const std::int64_t beat = beat_length(timing_.tpb, denominator);
                beats_.change_length(beat, tick, time_);
                bars_.change_length(beat * numerator, tick, time_);
            }
        }
    }

    MidiChart& chart_;
    Timing timing_;
    std::int64_t tempo_;
    Grid beats_;
    Grid bars_;
    double time_ = 0.0;
    std::int64_t last_tick_ = 0;
    std::int64_t last_message_tick_ = 0; // of the last channel message
    std::bitset<16> channels_;
    std::vector<std::optional<std::string>> names_; // per track: its first track name
};

// The number of channel messages and of lane notes of a file.
std::pair<std::size_t, std::size_t> count_messages(const midi::MidiFile& file) {
    std::size_t channel = 0;
    std::size_t lane = 0;
    for (const auto& track : file.tracks) {
        for (const midi::Message& msg : track) {
            if (msg.is_channel()) {
                ++channel;
                lane += is_lane_note_on(msg) ? 1 : 0;
            }
        }
    }
    return {channel, lane};
}

// Takes the messages of all tracks in chart order, each handed to the builder as it is taken.
// A heap of track heads gives the same order as scanning every track for the smallest candidate.
// `Tracks` gives, by track index: whether the track has a message left, the delta time of the
// next one, and that message taken (walk_next hands it to the builder at the given tick).
template <class Tracks> void merge_and_walk(Tracks& tracks, ChartBuilder& builder) {
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks.has_next(i)) {
            heads.push({tracks.next_delta(i), i});
        }
    }
    while (!heads.empty()) {
        const Head head = heads.top();
        heads.pop();
        tracks.walk_next(head.track, head.tick, builder);
        if (tracks.has_next(head.track)) {
            heads.push({head.tick + tracks.next_delta(head.track), head.track});
        }
    }
}

// The tracks of a parsed file, read in place.
class ParsedTracks {
  public:
    explicit ParsedTracks(const midi::MidiFile& file)
        : tracks_(file.tracks), cursor_(file.tracks.size(), 0) {}
    std::size_t size() const { return tracks_.size(); }
    bool has_next(std::size_t i) const { return cursor_[i] < tracks_[i].size(); }
    std::int64_t next_delta(std::size_t i) const { return tracks_[i][cursor_[i]].delta(); }
    void walk_next(std::size_t i, std::int64_t tick, ChartBuilder& builder) {
        builder.walk(tick, tracks_[i][cursor_[i]++], static_cast<int>(i));
    }

  private:
    const std::vector<std::vector<midi::Message>>& tracks_;
    std::vector<std::size_t> cursor_;
};

// A queue filled first and then emptied from the front, in chunks that grow to CHUNK items and
// are freed each as soon as it is emptied: large chunks are mapped memory of their own, so the
// memory of what was taken goes back to the system while the rest is still held.
template <class T> class ChunkedQueue {
  public:
    static constexpr std::size_t CHUNK = 65'536;

    bool empty() const { return chunks_.empty(); }
    const T& front() const { return chunks_.front()[front_]; }
    void push_back(const T& item) {
        if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
            const std::size_t last = chunks_.empty() ? 0 : chunks_.back().capacity();
            chunks_.emplace_back().reserve(std::clamp<std::size_t>(last * 2, 256, CHUNK));
        }
        chunks_.back().push_back(item);
    }
    void pop_front() {
        if (++front_ == chunks_.front().size()) {
            chunks_.pop_front();
            front_ = 0;
        }
    }

  private:
    std::deque<std::vector<T>> chunks_;
    std::size_t front_ = 0; // in the first chunk
};

// The tracks of a file being read, held for the merge in eight bytes a message (its delta time
// and its compact form, which keeps every field of a channel message); the few other messages
// are kept whole aside. The merge frees what it has taken as it goes, so that the held tracks
// shrink while the chart grows.
class HeldTracks {
  public:
    void add(std::size_t track, const midi::Message& msg) {
        if (track >= tracks_.size()) {
            tracks_.resize(track + 1);
        }
        Track& held = tracks_[track];
        held.items.push_back({msg.delta(), msg});
        if (msg.is_channel()) {
            ++channel_messages;
            lane_notes += is_lane_note_on(msg) ? 1 : 0;
        } else {
            held.others.push_back(msg);
        }
    }
    void resize(std::size_t tracks) { tracks_.resize(tracks); }
    // Holds every message of the file's bytes, which are not needed after.
    midi::SmfHeader read(std::span<const std::uint8_t> bytes) {
        return midi::scan_smf(
            bytes, [this](std::size_t track, const midi::Message& msg) { add(track, msg); });
    }

    std::size_t size() const { return tracks_.size(); }
    bool has_next(std::size_t i) const { return !tracks_[i].items.empty(); }
    std::int64_t next_delta(std::size_t i) const { return tracks_[i].items.front().delta; }
    void walk_next(std::size_t i, std::int64_t tick, ChartBuilder& builder) {
        Track& held = tracks_[i];
        const midi::CompactMessage compact = held.items.front().msg;
        held.items.pop_front();
        if (compact.is_channel()) {
            builder.walk(tick, compact, static_cast<int>(i));
        } else {
            const midi::Message msg = std::move(held.others.front());
            held.others.pop_front();
            builder.walk(tick, msg, static_cast<int>(i));
        }
    }

    std::size_t channel_messages = 0;
    std::size_t lane_notes = 0;

  private:
    struct Item {
        std::uint32_t delta;
        midi::CompactMessage msg;
    };
    struct Track {
        ChunkedQueue<Item> items;
        std::deque<midi::Message> others;
    };
    std::vector<Track> tracks_;
};

MidiChart chart_of_held(const midi::SmfHeader& header, HeldTracks& held) {
    held.resize(header.tracks);
    MidiChart chart;
    ChartBuilder builder(header.division, header.tracks, chart);
    builder.reserve(held.channel_messages, held.lane_notes);
    merge_and_walk(held, builder);
    builder.finish();
    return chart;
}

} // namespace

bool is_lane_note_on(const midi::Message& msg) {
    return msg.is_note_on() && msg.velocity() > 0 && is_lane_note(fold_note(msg.note()));
}

MidiChart MidiChart::from_midi_file(const midi::MidiFile& file) {
    MidiChart chart;
    ChartBuilder builder(file.division, file.tracks.size(), chart);
    const auto [channel, lane] = count_messages(file);
    builder.reserve(channel, lane);
    ParsedTracks tracks(file);
    merge_and_walk(tracks, builder);
    builder.finish();
    return chart;
}

struct OneTrackChart::Builder : ChartBuilder {
    using ChartBuilder::ChartBuilder;
};

OneTrackChart::OneTrackChart(const midi::Division& division)
    : builder_(std::make_unique<Builder>(division, 1, chart_)) {}

OneTrackChart::~OneTrackChart() = default;

void OneTrackChart::reserve(std::size_t channel_messages, std::size_t lane_notes) {
    builder_->reserve(channel_messages, lane_notes);
}

void OneTrackChart::add(std::int64_t tick, const midi::Message& msg) {
    builder_->walk(tick, msg, 0);
}

MidiChart OneTrackChart::finish() {
    builder_->finish();
    builder_.reset();
    return std::move(chart_);
}

// The file is not parsed into a midi::MidiFile first: its messages go straight into a compact
// form, and the bytes are let go before the chart is built.
MidiChart MidiChart::load_from_file(const std::filesystem::path& path) {
    HeldTracks held;
    const midi::SmfHeader header = held.read(midi::read_smf_bytes(path));
    return chart_of_held(header, held);
}

MidiChart MidiChart::load_from_bytes(std::span<const std::uint8_t> bytes) {
    HeldTracks held;
    const midi::SmfHeader header = held.read(bytes);
    return chart_of_held(header, held);
}

double MidiChart::_ticks_to_seconds(std::int64_t delta, std::int64_t tempo, std::int64_t tpb) {
    const double divisor = static_cast<double>(tpb) * 1'000'000.0;
    // The product is exact wherever it fits 64 bits, which covers every real song; beyond
    // that it is formed in floating point instead of overflowing.
    if (delta >= 0 && tempo >= 0 && (tempo == 0 || delta <= INT64_MAX / tempo)) {
        return static_cast<double>(delta * tempo) / divisor;
    }
    return static_cast<double>(delta) * static_cast<double>(tempo) / divisor;
}

double MidiChart::_time_at_last(
    const midi::Division& division,
    std::span<const std::pair<std::int64_t, midi::Message>> tempo_map,
    std::span<const std::int64_t> ticks) {
    const Timing timing = timing_of(division);
    std::int64_t tempo = timing.fixed_tempo.value_or(DEFAULT_TEMPO);
    double time = 0.0;
    std::int64_t last = 0;
    std::size_t next_tempo = 0;
    for (const std::int64_t tick : ticks) {
        time += _ticks_to_seconds(tick - last, tempo, timing.tpb);
        last = tick;
        for (; next_tempo < tempo_map.size() && tempo_map[next_tempo].first <= tick; ++next_tempo) {
            const midi::Message& msg = tempo_map[next_tempo].second;
            if (msg.is_meta() && msg.meta_type() == midi::META_SET_TEMPO && !timing.fixed_tempo) {
                tempo = msg.tempo();
            }
        }
    }
    return time;
}

} // namespace tarvelo
