#include "trainer/chart/drum_part.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <tuple>

#include "common/midi/gm_drums.h"
#include "common/text.h"

namespace tarvelo {

namespace {

constexpr std::array<std::string_view, 4> DIFFICULTY_NAMES = {"Expert", "Hard", "Medium", "Easy"};

// The longest gap one delta time can hold; a longer one is bridged by empty text events, which
// only move time and grid.
constexpr std::int64_t MAX_DELTA = std::numeric_limits<std::uint32_t>::max();

// Writes messages at absolute ticks as one track of delta times.
class TrackWriter {
  public:
    explicit TrackWriter(std::vector<midi::Message>& track) : track_(track) {}

    void at(std::int64_t tick, const midi::Message& msg) {
        while (tick - last_ > MAX_DELTA) {
            track_.push_back(midi::Message::meta(0x01, {}, static_cast<std::uint32_t>(MAX_DELTA)));
            last_ += MAX_DELTA;
        }
        track_.push_back(msg.with_delta(static_cast<std::uint32_t>(tick - last_)));
        last_ = tick;
    }

  private:
    std::vector<midi::Message>& track_;
    std::int64_t last_ = 0;
};

// The length of a note, in ticks: a 32nd note, or one frame of an SMPTE division.
std::int64_t gate_ticks(const midi::Division& division) {
    if (division.smpte) {
        return std::max(1, division.ticks_per_frame);
    }
    return std::max(1, division.ticks_per_quarter / 8);
}

struct Note {
    std::int64_t tick;
    int note;
    int velocity;
};

// The notes of the hits in time order, one per note and tick (the loudest).
std::vector<Note> notes_of(const DrumPart& part) {
    std::vector<Note> notes;
    notes.reserve(part.hits.size());
    for (const ChartHit& hit : part.hits) {
        notes.push_back({hit.tick, gm_note_of(hit, part.layout), velocity_of(hit.dynamic)});
    }
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.tick, a.note, b.velocity) < std::tie(b.tick, b.note, a.velocity);
    });
    notes.erase(std::unique(notes.begin(), notes.end(),
                            [](const Note& a, const Note& b) {
                                return a.tick == b.tick && a.note == b.note;
                            }),
                notes.end());
    return notes;
}

} // namespace

std::string_view difficulty_name(Difficulty difficulty) {
    return DIFFICULTY_NAMES[static_cast<std::size_t>(difficulty)];
}

std::optional<Difficulty> difficulty_from_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    for (std::size_t i = 0; i < DIFFICULTY_NAMES.size(); ++i) {
        if (lower == ascii_lower(DIFFICULTY_NAMES[i])) {
            return static_cast<Difficulty>(i);
        }
    }
    return std::nullopt;
}

std::optional<MixEvent> parse_mix_event(std::string_view text) {
    std::string t = ascii_lower(trim(text));
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        t = t.substr(1, t.size() - 2);
    }
    std::replace(t.begin(), t.end(), '_', ' ');
    // "mix <difficulty digit> drums<configuration digits><flag>"
    constexpr std::string_view PREFIX = "mix ";
    constexpr std::string_view DRUMS = " drums";
    if (!t.starts_with(PREFIX) || t.size() < PREFIX.size() + 1 + DRUMS.size() ||
        t.compare(PREFIX.size() + 1, DRUMS.size(), DRUMS) != 0) {
        return std::nullopt;
    }
    const char digit = t[PREFIX.size()];
    if (digit < '0' || digit > '3') {
        return std::nullopt;
    }
    std::size_t flag = PREFIX.size() + 1 + DRUMS.size();
    while (flag < t.size() && t[flag] >= '0' && t[flag] <= '9') {
        ++flag;
    }
    // The digits count up from Easy.
    return MixEvent{static_cast<Difficulty>(3 - (digit - '0')), t.substr(flag) == "d"};
}

bool FlipSections::at(std::int64_t tick) {
    if (!sorted_) {
        std::stable_sort(starts_.begin(), starts_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted_ = true;
    }
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), tick,
                                        [](std::int64_t t, const auto& s) { return t < s.first; });
    return after != starts_.begin() && std::prev(after)->second;
}

MissingDifficulty no_notes_error(Difficulty chosen, const std::array<bool, 4>& has,
                                 std::string_view where) {
    std::string present;
    for (std::size_t d = 0; d < has.size(); ++d) {
        if (has[d]) {
            present += (present.empty() ? "" : ", ") + std::string(difficulty_name(Difficulty(d)));
        }
    }
    if (present.empty()) {
        return MissingDifficulty("no drum part: " + std::string(where) + " holds no drum notes",
                                 has);
    }
    return MissingDifficulty("no " + std::string(difficulty_name(chosen)) + " drum notes in " +
                                 std::string(where) + "; it has " + present,
                             has);
}

std::optional<Difficulty> nearest_difficulty(Difficulty wanted, const std::array<bool, 4>& has) {
    const auto at = static_cast<std::ptrdiff_t>(wanted);
    const auto count = static_cast<std::ptrdiff_t>(has.size());
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        // Easier first: Difficulty runs from the hardest to the easiest.
        for (const std::ptrdiff_t d : {at + step, at - step}) {
            if (d >= 0 && d < count && has[static_cast<std::size_t>(d)]) {
                return static_cast<Difficulty>(d);
            }
        }
    }
    return std::nullopt;
}

int velocity_of(Dynamic dynamic) {
    switch (dynamic) {
    case Dynamic::ghost:
        return GHOST_VELOCITY;
    case Dynamic::accent:
        return ACCENT_VELOCITY;
    case Dynamic::normal:
        break;
    }
    return NORMAL_VELOCITY;
}

DrumLayout choose_layout(const DrumOptions& options, bool pro_markers, bool fifth_lane_notes) {
    if (options.pro_drums || (!options.five_lane_drums && pro_markers)) {
        return DrumLayout::pro;
    }
    if (options.five_lane_drums || fifth_lane_notes) {
        return DrumLayout::five_lane;
    }
    return DrumLayout::four_lane;
}

int gm_note_of(const ChartHit& hit, DrumLayout layout) {
    ChartPad pad = hit.pad;
    bool cymbal = hit.cymbal;
    if (layout == DrumLayout::five_lane) {
        // Yellow and the fourth lane are the kit's two cymbals; the fifth lane its floor tom.
        cymbal = pad == ChartPad::yellow || pad == ChartPad::green;
        if (pad == ChartPad::fifth) {
            pad = ChartPad::green;
        }
    } else if (layout == DrumLayout::four_lane) {
        // Shown where the groove is played; the tom of the colour meets it as well.
        cymbal = true;
    } else if (hit.flip && pad == ChartPad::red) {
        // A flipped section is charted with the hi-hat on red and the snare on yellow.
        pad = ChartPad::yellow;
        cymbal = true;
    } else if (hit.flip && pad == ChartPad::yellow) {
        pad = ChartPad::red;
    }
    switch (pad) {
    case ChartPad::kick:
        return gm::BASS_DRUM_1;
    case ChartPad::red:
        return gm::ACOUSTIC_SNARE;
    case ChartPad::yellow:
        return cymbal ? gm::CLOSED_HI_HAT : gm::HI_MID_TOM;
    case ChartPad::blue:
        return cymbal ? gm::RIDE_CYMBAL_1 : gm::LOW_TOM;
    case ChartPad::green:
    case ChartPad::fifth: // a fifth lane outside the five-lane layout is the floor tom too
        return cymbal && pad == ChartPad::green ? gm::CRASH_CYMBAL_1 : gm::LOW_FLOOR_TOM;
    }
    return gm::BASS_DRUM_1;
}

MidiChart chart_from_drum_part(const DrumPart& part) {
    midi::MidiFile file;
    file.division = part.division;
    std::vector<midi::Message>& track = file.tracks.emplace_back();
    track.push_back(midi::Message::track_name(part.track_name));

    // Everything at absolute ticks, then in time order: the tempo map first at a tick, then
    // the note-offs, then the note-ons, so that a note-off never ends the next note.
    enum Order { TEMPO_MAP, NOTE_OFF, NOTE_ON };
    struct Timed {
        std::int64_t tick;
        Order order;
        std::size_t index; // into the tempo map or the notes
    };
    const std::vector<Note> notes = notes_of(part);
    std::vector<Timed> timed;
    timed.reserve(part.tempo_map.size() + 2 * notes.size());
    std::int64_t end = part.end_tick;
    for (std::size_t i = 0; i < part.tempo_map.size(); ++i) {
        timed.push_back({part.tempo_map[i].first, TEMPO_MAP, i});
        end = std::max(end, part.tempo_map[i].first);
    }
    // Walked backwards, so that the next tick of each note is known.
    const std::int64_t gate = gate_ticks(part.division);
    std::array<std::int64_t, 128> next_of_note;
    next_of_note.fill(std::numeric_limits<std::int64_t>::max());
    for (std::size_t i = notes.size(); i-- > 0;) {
        std::int64_t& next = next_of_note[static_cast<std::size_t>(notes[i].note)];
        const std::int64_t off = std::min(notes[i].tick + gate, next);
        next = notes[i].tick;
        end = std::max(end, off);
        timed.push_back({notes[i].tick, NOTE_ON, i});
        timed.push_back({off, NOTE_OFF, i});
    }
    std::sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        return std::tie(a.tick, a.order, a.index) < std::tie(b.tick, b.order, b.index);
    });

    track.reserve(timed.size() + 2);
    TrackWriter writer(track);
    for (const Timed& t : timed) {
        if (t.order == TEMPO_MAP) {
            writer.at(t.tick, part.tempo_map[t.index].second);
        } else {
            const Note& n = notes[t.index];
            writer.at(t.tick, t.order == NOTE_ON
                                  ? midi::Message::note_on(gm::DRUM_CHANNEL, n.note, n.velocity)
                                  : midi::Message::note_off(gm::DRUM_CHANNEL, n.note, 0));
        }
    }
    writer.at(end, midi::Message::end_of_track());
    MidiChart chart = MidiChart::from_midi_file(file);
    chart.paired_lanes = part.layout == DrumLayout::four_lane;
    return chart;
}

} // namespace tarvelo
