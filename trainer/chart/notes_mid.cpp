#include "trainer/chart/notes_mid.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"

namespace tarvelo {

namespace {

// The kick note of each difficulty, Expert first; its lanes follow it.
constexpr std::array<int, 4> KICK_NOTE = {96, 84, 72, 60};
constexpr int EXPERT_PLUS_KICK = 95;
constexpr int FIFTH_LANE_OFFSET = 5;
constexpr int YELLOW_TOM_MARKER = 110; // blue 111, green 112

constexpr std::int64_t OPEN_END = std::numeric_limits<std::int64_t>::max();

bool is_text_event(const midi::Message& msg) {
    return msg.is_meta() && msg.meta_type() >= 0x01 && msg.meta_type() <= 0x0F;
}

// The stretches one tom marker is held, in time order.
class MarkerSpans {
  public:
    void press(std::int64_t tick) {
        if (!open_) {
            open_ = tick;
        }
    }
    void release(std::int64_t tick) {
        if (open_) {
            spans_.push_back({*open_, tick});
            open_.reset();
        }
    }
    void finish() { release(OPEN_END); }

    bool covers(std::int64_t tick) const {
        const auto after =
            std::upper_bound(spans_.begin(), spans_.end(), tick,
                             [](std::int64_t t, const std::pair<std::int64_t, std::int64_t>& s) {
                                 return t < s.first;
                             });
        if (after == spans_.begin()) {
            return false;
        }
        const auto& [from, to] = *std::prev(after);
        return tick < to || (from == to && tick == from);
    }

  private:
    std::vector<std::pair<std::int64_t, std::int64_t>> spans_;
    std::optional<std::int64_t> open_;
};

// Reads the drum part from the events of a file in two passes: every event, for the tracks'
// names, the tempo map and the end; then the events of the drum track alone, in order.
class NotesMidReader {
  public:
    explicit NotesMidReader(const DrumOptions& options) : options_(options) {}

    void survey(std::size_t track, const midi::Message& msg) {
        if (track >= ticks_.size()) {
            ticks_.resize(track + 1, 0);
            names_.resize(track + 1);
            notes_.resize(track + 1, 0);
        }
        const std::int64_t tick = ticks_[track] += msg.delta();
        part_.end_tick = std::max(part_.end_tick, tick);
        if (msg.is_note_on() && msg.velocity() > 0 && is_difficulty_note(msg.note())) {
            notes_[track] += 1;
        }
        if (!msg.is_meta()) {
            return;
        }
        if (msg.meta_type() == midi::META_SET_TEMPO ||
            msg.meta_type() == midi::META_TIME_SIGNATURE) {
            part_.tempo_map.emplace_back(tick, msg.with_delta(0));
        } else if (msg.meta_type() == midi::META_TRACK_NAME && !names_[track]) {
            names_[track] = ascii_lower(trim(msg.text()));
        }
    }

    // The track named "PART DRUMS", else "PART DRUM"; throws without either.
    std::size_t drum_track() const {
        for (const char* wanted : {"part drums", "part drum"}) {
            for (std::size_t i = 0; i < names_.size(); ++i) {
                if (names_[i] == wanted) {
                    return i;
                }
            }
        }
        throw ChartFileError("no drum part: no track is named \"PART DRUMS\"");
    }

    // Room for as many notes as the track holds, so that the part's lists never grow by copies.
    void reserve_for(std::size_t track) {
        part_.hits.reserve(notes_[track]);
        velocities_.reserve(notes_[track]);
    }

    void drum_event(const midi::Message& msg) {
        tick_ += msg.delta();
        if (is_text_event(msg)) {
            const std::string text = trim(msg.text());
            if (text == "[ENABLE_CHART_DYNAMICS]" || text == "ENABLE_CHART_DYNAMICS") {
                dynamics_ = true;
            } else if (const auto mix = parse_mix_event(text);
                       mix && mix->difficulty == options_.difficulty) {
                flips_.add(tick_, mix->flip);
            }
            return;
        }
        if (!msg.is_note()) {
            return;
        }
        const int note = msg.note();
        const bool on = msg.is_note_on() && msg.velocity() > 0;
        if (note >= YELLOW_TOM_MARKER && note < YELLOW_TOM_MARKER + 3) {
            MarkerSpans& spans = toms_[static_cast<std::size_t>(note - YELLOW_TOM_MARKER)];
            if (on) {
                tom_markers_ = true;
                spans.press(tick_);
            } else {
                spans.release(tick_);
            }
            return;
        }
        if (!on) {
            return;
        }
        for (std::size_t d = 0; d < KICK_NOTE.size(); ++d) {
            const int lane = note - KICK_NOTE[d];
            has_notes_[d] = has_notes_[d] || (lane >= 0 && lane <= FIFTH_LANE_OFFSET);
            fifth_lane_ = fifth_lane_ || lane == FIFTH_LANE_OFFSET;
        }
        if (is_difficulty_note(note)) {
            const int kick = KICK_NOTE[static_cast<std::size_t>(options_.difficulty)];
            press(note == EXPERT_PLUS_KICK ? ChartPad::kick : static_cast<ChartPad>(note - kick),
                  msg.velocity());
        }
    }

    // The part, once the drum track is read; the reader is spent.
    DrumPart finish(const midi::Division& division) {
        if (part_.hits.empty()) {
            throw no_notes_error(options_.difficulty, has_notes_, "PART DRUMS");
        }
        for (MarkerSpans& spans : toms_) {
            spans.finish();
        }
        std::stable_sort(part_.tempo_map.begin(), part_.tempo_map.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        part_.division = division;
        part_.track_name = "PART DRUMS";
        part_.layout = choose_layout(options_, tom_markers_, fifth_lane_);
        const bool pro = part_.layout == DrumLayout::pro;
        for (std::size_t i = 0; i < part_.hits.size(); ++i) {
            ChartHit& hit = part_.hits[i];
            const bool coloured = hit.pad == ChartPad::yellow || hit.pad == ChartPad::blue ||
                                  hit.pad == ChartPad::green;
            if (pro && coloured) {
                const auto colour = static_cast<std::size_t>(hit.pad) - 2;
                hit.cymbal = !toms_[colour].covers(hit.tick);
            }
            hit.flip = pro && flips_.at(hit.tick);
            if (dynamics_) {
                const int velocity = velocities_[i];
                hit.dynamic = velocity == 127 ? Dynamic::accent
                              : velocity == 1 ? Dynamic::ghost
                                              : Dynamic::normal;
            }
        }
        velocities_ = std::vector<std::uint8_t>();
        return std::move(part_);
    }

  private:
    // A note of the chosen difficulty's lanes, or Expert's second kick pedal.
    bool is_difficulty_note(int note) const {
        const int kick = KICK_NOTE[static_cast<std::size_t>(options_.difficulty)];
        return (note >= kick && note <= kick + FIFTH_LANE_OFFSET) ||
               (note == EXPERT_PLUS_KICK && options_.difficulty == Difficulty::expert);
    }

    // A note of the difficulty; its markers and dynamics are known once the track is read.
    void press(ChartPad pad, int velocity) {
        ChartHit& hit = part_.hits.emplace_back();
        hit.tick = tick_;
        hit.pad = pad;
        velocities_.push_back(static_cast<std::uint8_t>(velocity));
    }

    const DrumOptions& options_;
    DrumPart part_;
    std::vector<std::int64_t> ticks_;               // per track, while surveying
    std::vector<std::optional<std::string>> names_; // per track: its first name, lower case
    std::vector<std::size_t> notes_;                // per track: its note-ons
    std::int64_t tick_ = 0;                         // in the drum track
    std::array<MarkerSpans, 3> toms_;               // yellow, blue, green
    std::array<bool, 4> has_notes_{};
    bool tom_markers_ = false;
    bool fifth_lane_ = false;
    bool dynamics_ = false;
    FlipSections flips_;
    std::vector<std::uint8_t> velocities_; // per hit
};

} // namespace

DrumPart drum_part_from_notes_mid(std::span<const std::uint8_t> bytes, const DrumOptions& options) {
    NotesMidReader reader(options);
    const midi::SmfHeader header = midi::scan_smf(
        bytes, [&](std::size_t track, const midi::Message& msg) { reader.survey(track, msg); });
    const std::size_t drums = reader.drum_track();
    reader.reserve_for(drums);
    midi::scan_smf(bytes, [&](std::size_t track, const midi::Message& msg) {
        if (track == drums) {
            reader.drum_event(msg);
        }
    });
    return reader.finish(header.division);
}

MidiChart load_notes_mid(std::span<const std::uint8_t> bytes, const DrumOptions& options) {
    return chart_from_drum_part(drum_part_from_notes_mid(bytes, options));
}

} // namespace tarvelo
