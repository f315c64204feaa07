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

const std::vector<midi::Message>* find_drum_track(const midi::MidiFile& file) {
    for (const char* wanted : {"part drums", "part drum"}) {
        for (const auto& track : file.tracks) {
            const auto name = std::find_if(track.begin(), track.end(), [](const midi::Message& m) {
                return m.is_meta() && m.meta_type() == midi::META_TRACK_NAME;
            });
            if (name != track.end() && ascii_lower(trim(name->text())) == wanted) {
                return &track;
            }
        }
    }
    return nullptr;
}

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

struct Pressed {
    std::int64_t tick;
    ChartPad pad;
    int velocity;
};

} // namespace

DrumPart drum_part_from_notes_mid(const midi::MidiFile& file, const DrumOptions& options) {
    const std::vector<midi::Message>* track = find_drum_track(file);
    if (track == nullptr) {
        throw ChartFileError("no drum part: no track is named \"PART DRUMS\"");
    }
    DrumPart part;
    part.division = file.division;
    part.track_name = "PART DRUMS";

    // The tempo map and the end, from every track.
    for (const auto& t : file.tracks) {
        std::int64_t tick = 0;
        for (const midi::Message& msg : t) {
            tick += msg.delta();
            if (msg.is_meta() && (msg.meta_type() == midi::META_SET_TEMPO ||
                                  msg.meta_type() == midi::META_TIME_SIGNATURE)) {
                part.tempo_map.emplace_back(tick, msg.with_delta(0));
            }
        }
        part.end_tick = std::max(part.end_tick, tick);
    }
    std::stable_sort(part.tempo_map.begin(), part.tempo_map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const auto level = static_cast<std::size_t>(options.difficulty);
    const int kick = KICK_NOTE[level];
    std::array<MarkerSpans, 3> toms; // yellow, blue, green
    std::array<bool, 4> has_notes{};
    bool tom_markers = false;
    bool fifth_lane = false;
    bool dynamics = false;
    FlipSections flips;
    std::vector<Pressed> pressed;

    std::int64_t tick = 0;
    for (const midi::Message& msg : *track) {
        tick += msg.delta();
        if (is_text_event(msg)) {
            const std::string text = trim(msg.text());
            if (text == "[ENABLE_CHART_DYNAMICS]" || text == "ENABLE_CHART_DYNAMICS") {
                dynamics = true;
            } else if (const auto mix = parse_mix_event(text);
                       mix && mix->difficulty == options.difficulty) {
                flips.add(tick, mix->flip);
            }
            continue;
        }
        if (!msg.is_note()) {
            continue;
        }
        const int note = msg.note();
        const bool on = msg.is_note_on() && msg.velocity() > 0;
        if (note >= YELLOW_TOM_MARKER && note < YELLOW_TOM_MARKER + 3) {
            MarkerSpans& spans = toms[static_cast<std::size_t>(note - YELLOW_TOM_MARKER)];
            if (on) {
                tom_markers = true;
                spans.press(tick);
            } else {
                spans.release(tick);
            }
            continue;
        }
        if (!on) {
            continue;
        }
        for (std::size_t d = 0; d < KICK_NOTE.size(); ++d) {
            const int lane = note - KICK_NOTE[d];
            has_notes[d] = has_notes[d] || (lane >= 0 && lane <= FIFTH_LANE_OFFSET);
            fifth_lane = fifth_lane || lane == FIFTH_LANE_OFFSET;
        }
        if (note >= kick && note <= kick + FIFTH_LANE_OFFSET) {
            pressed.push_back({tick, static_cast<ChartPad>(note - kick), msg.velocity()});
        } else if (note == EXPERT_PLUS_KICK && options.difficulty == Difficulty::expert) {
            pressed.push_back({tick, ChartPad::kick, msg.velocity()});
        }
    }
    if (pressed.empty()) {
        throw no_notes_error(options.difficulty, has_notes, "PART DRUMS");
    }
    for (MarkerSpans& spans : toms) {
        spans.finish();
    }

    part.layout = choose_layout(options, tom_markers, fifth_lane);
    const bool pro = part.layout == DrumLayout::pro;
    part.hits.reserve(pressed.size());
    for (const Pressed& p : pressed) {
        ChartHit hit;
        hit.tick = p.tick;
        hit.pad = p.pad;
        const bool coloured =
            p.pad == ChartPad::yellow || p.pad == ChartPad::blue || p.pad == ChartPad::green;
        if (pro && coloured) {
            const auto colour = static_cast<std::size_t>(p.pad) - 2;
            hit.cymbal = !toms[colour].covers(p.tick);
        }
        hit.flip = pro && flips.at(p.tick);
        if (dynamics) {
            hit.dynamic = p.velocity == 127 ? Dynamic::accent
                          : p.velocity == 1 ? Dynamic::ghost
                                            : Dynamic::normal;
        }
        part.hits.push_back(hit);
    }
    return part;
}

MidiChart load_notes_mid(std::span<const std::uint8_t> bytes, const DrumOptions& options) {
    return chart_from_drum_part(drum_part_from_notes_mid(midi::parse_smf(bytes), options));
}

} // namespace tarvelo
