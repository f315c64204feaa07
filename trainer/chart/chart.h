#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/midi/message.h"
#include "common/midi/smf.h"
#include "trainer/chart/song_messages.h"

namespace tarvelo {

// The grade text of a judged note ("Perfect", "Great", "Good", "Miss"; empty while open), held
// in one byte: a song holds millions of notes. Reads and compares as its text. Any text may be
// set; each distinct one is kept once for the program's run (at most 255 besides the empty one).
class NoteResult {
  public:
    NoteResult() = default;
    explicit NoteResult(std::string_view text) { *this = text; }
    NoteResult& operator=(std::string_view text);

    std::string_view text() const;
    bool empty() const { return code_ == 0; }
    std::size_t size() const { return text().size(); }
    void clear() { code_ = 0; }

    friend bool operator==(const NoteResult&, const NoteResult&) = default;
    friend bool operator==(const NoteResult& a, std::string_view b) { return a.text() == b; }
    friend bool operator==(const NoteResult& a, const char* b) { return a.text() == b; }
    friend std::ostream& operator<<(std::ostream& out, const NoteResult& r);

  private:
    std::uint8_t code_ = 0; // 0: empty
};

// The |error| of the stroke that met a note, in seconds, held in two bytes in steps of
// STEP (2.5 µs) up to MAX (about 0.164 s, beyond the widest judging window); a larger error
// reads as MAX. Reads and assigns as a double.
class StrokeError {
  public:
    static constexpr double STEP = 1.0 / 400'000.0;
    static constexpr double MAX = 65'535 * STEP;

    StrokeError() = default;
    StrokeError(double seconds) { *this = seconds; } // NOLINT(google-explicit-constructor)
    StrokeError& operator=(double seconds) {
        // Written as "not above 0" so that a value that is no number reads as 0.
        code_ = !(seconds > 0.0) ? 0
                : seconds >= MAX ? std::uint16_t{65'535}
                                 : static_cast<std::uint16_t>(seconds / STEP + 0.5);
        return *this;
    }
    operator double() const { return code_ * STEP; } // NOLINT(google-explicit-constructor)

  private:
    std::uint16_t code_ = 0;
};

// One judgeable drum note, in 16 bytes: a song holds millions. The small fields are bit-fields
// of the widths their ranges need; they read and assign by name as before (a reference cannot
// bind to one).
struct NoteEvent {
    double t = 0.0;          // chart time of the note-on, seconds
    StrokeError user_dt;     // judging state: |error| of the stroke that met it, seconds
    std::uint16_t track = 0; // index of the file track
    NoteResult result;       // judging state
    std::uint8_t note : 7 = 0; // folded note, always a lane note
    // Judging state, written by the judging and cleared by the play reset.
    bool judged : 1 = false;
    std::uint16_t velocity : 7 = 100; // the note-on's velocity, 1-127: how hard the note is meant
    std::uint16_t channel : 4 = 0;    // 0-15
    std::int16_t lane : 5 = 0;        // index in LANE_ORDER
};
static_assert(sizeof(NoteEvent) == 16);

// A stretch of chart time, from included, to excluded.
struct TimeSpan {
    double from = 0.0;
    double to = 0.0;
    bool contains(double t) const { return from <= t && t < to; }
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

struct TrackInfo {
    int index = 0;
    std::string name;
    std::vector<int> channels; // distinct channels of the track's lane notes, ascending
};

// One loaded song.
class MidiChart {
  public:
    MidiChart() = default;

    std::vector<NoteEvent> events;         // lane notes in chart order
    double length = 0.0;                   // chart time of the last message of the file
    SongMessages full_events;              // every channel message in chart order
    std::vector<double> beats;             // ascending
    std::vector<double> bars;              // ascending
    std::pair<int, int> time_sig{4, 4};    // last time signature met
    std::vector<std::string> track_names;  // one per file track
    std::vector<int> channels_used;        // distinct channels of all channel messages
    std::vector<TrackInfo> track_info;     // one per file track
    int tpb = 0;                           // the header's ticks per quarter note; 0 for SMPTE
    // The tracks that hold lane notes on the drum channel (9): chosen as drum tracks, they play
    // drums on that channel only.
    std::set<int> drum_channel_tracks;
    // A four-lane rhythm-game chart: its hi-hat, ride and crash notes are each met by a stroke
    // on the tom of the same colour as well (see LANE_PAIRS).
    bool paired_lanes = false;

    // Reads and converts a Standard MIDI File; throws midi::MidiFileError (or another
    // std::exception) whose what() is the text meant for the user.
    static MidiChart load_from_file(const std::filesystem::path& path);
    // The same from bytes in memory.
    static MidiChart load_from_bytes(std::span<const std::uint8_t> bytes);
    // The conversion alone, from a parsed file. SMPTE timing gives tpb 0 and no beat/bar grid.
    static MidiChart from_midi_file(const midi::MidiFile& file);

    // Beats and bars stop here each, so that a tiny division with huge delta times (or a
    // tempo of 0) cannot flood memory and time; two hours of sixteenth-note beats at 200
    // quarter notes per minute are 96,000.
    static constexpr std::size_t MAX_GRID_POINTS = 100'000;

    // delta x tempo / (tpb x 1,000,000): the product formed exactly first.
    static double _ticks_to_seconds(std::int64_t delta, std::int64_t tempo, std::int64_t tpb);

    // The chart time from_midi_file reaches at the last of `ticks`, for a file of that division
    // whose events stand at exactly those ticks (ascending, each once) and whose tempo map is
    // `tempo_map` (ascending): the time summed tick after tick as the walk of the file sums it,
    // so that the figure is the same to the last bit. A tempo at a tick missing from `ticks`
    // is not seen.
    static double _time_at_last(const midi::Division& division,
                                std::span<const std::pair<std::int64_t, midi::Message>> tempo_map,
                                std::span<const std::int64_t> ticks);
};

// Whether a message is a note of the chart's events: a note-on with a velocity whose folded note
// is a lane note.
bool is_lane_note_on(const midi::Message& msg);

// The chart of a one-track song whose messages are handed over one at a time, at absolute ticks
// in track order: the chart MidiChart::from_midi_file makes of a file of that one track, without
// a copy of the track.
class OneTrackChart {
  public:
    explicit OneTrackChart(const midi::Division& division); // throws as from_midi_file does
    ~OneTrackChart();
    OneTrackChart(const OneTrackChart&) = delete;
    OneTrackChart& operator=(const OneTrackChart&) = delete;

    // The exact counts keep the lists from growing by copies.
    void reserve(std::size_t channel_messages, std::size_t lane_notes);
    void add(std::int64_t tick, const midi::Message& msg);
    // The chart, once every message is in; the builder is spent.
    MidiChart finish();

  private:
    struct Builder;
    MidiChart chart_;
    std::unique_ptr<Builder> builder_;
};

} // namespace tarvelo
