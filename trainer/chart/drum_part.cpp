#include "trainer/chart/drum_part.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <queue>
#include <tuple>
#include <utility>

#include "common/midi/gm_drums.h"
#include "common/text.h"

namespace tarvelo {

namespace {

constexpr std::array<std::string_view, 4> DIFFICULTY_NAMES = {"Expert", "Hard", "Medium", "Easy"};

// The longest gap one delta time can hold; a longer one is bridged by empty text events, which
// only move time and grid.
constexpr std::int64_t MAX_DELTA = std::numeric_limits<std::uint32_t>::max();

// Hands messages at absolute ticks to the chart as a track of delta times would hold them.
class TrackWriter {
  public:
    explicit TrackWriter(OneTrackChart& chart) : chart_(chart) {}

    void at(std::int64_t tick, const midi::Message& msg) {
        while (tick - last_ > MAX_DELTA) {
            last_ += MAX_DELTA;
            chart_.add(last_, midi::Message::meta(0x01, {}));
        }
        chart_.add(tick, msg);
        last_ = tick;
    }

  private:
    OneTrackChart& chart_;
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

// The notes of the hits in time order, one per note and tick (the loudest), a tick at a time:
// the hits come in time order (the readers make them so), and those of one tick are few. The
// hits handed out are let go as the chart grows (where this one owns them), so that a song of
// millions of notes does not hold both at once.
class NotesOf {
  public:
    NotesOf(std::vector<ChartHit>& hits, DrumLayout layout, bool let_go = false)
        : hits_(hits), layout_(layout), let_go_(let_go) {
        if (!std::is_sorted(hits.begin(), hits.end(), by_tick)) {
            std::stable_sort(hits.begin(), hits.end(), by_tick);
        }
    }

    // The notes of the next tick, or nothing after the last.
    const std::vector<Note>* next_tick() { return fill() ? &tick_notes_ : nullptr; }

  private:
    static bool by_tick(const ChartHit& a, const ChartHit& b) { return a.tick < b.tick; }

    bool fill() {
        tick_notes_.clear();
        if (hit_ == hits_.size()) {
            if (let_go_) {
                std::vector<ChartHit>().swap(hits_);
                hit_ = 0;
            }
            return false;
        }
        // Once half the hits are handed out, the rest move to a list of their own size.
        if (let_go_ && hit_ >= LET_GO_FROM && 2 * hit_ >= hits_.size()) {
            std::vector<ChartHit>(hits_.begin() + static_cast<std::ptrdiff_t>(hit_), hits_.end())
                .swap(hits_);
            hit_ = 0;
        }
        const std::int64_t tick = hits_[hit_].tick;
        for (; hit_ < hits_.size() && hits_[hit_].tick == tick; ++hit_) {
            const ChartHit& hit = hits_[hit_];
            tick_notes_.push_back({tick, gm_note_of(hit, layout_), velocity_of(hit.dynamic)});
        }
        std::sort(tick_notes_.begin(), tick_notes_.end(), [](const Note& a, const Note& b) {
            return std::tie(a.note, b.velocity) < std::tie(b.note, a.velocity);
        });
        tick_notes_.erase(
            std::unique(tick_notes_.begin(), tick_notes_.end(),
                        [](const Note& a, const Note& b) { return a.note == b.note; }),
            tick_notes_.end());
        return true;
    }

    static constexpr std::size_t LET_GO_FROM = 1 << 16;

    std::vector<ChartHit>& hits_;
    DrumLayout layout_;
    bool let_go_;
    std::size_t hit_ = 0;
    std::vector<Note> tick_notes_;
};

// A note-off due: its tick, the index of its note, the note.
struct Off {
    std::int64_t tick;
    std::size_t index;
    int note;
    friend bool operator>(const Off& a, const Off& b) {
        return std::tie(a.tick, a.index) > std::tie(b.tick, b.index);
    }
};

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

MidiChart chart_from_drum_part(DrumPart part) {
    std::stable_sort(part.tempo_map.begin(), part.tempo_map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The counts first, so that the chart's lists are made once at their size.
    std::size_t notes = 0;
    std::size_t lane_notes = 0;
    for (NotesOf count(part.hits, part.layout); const auto* tick = count.next_tick();) {
        for (const Note& n : *tick) {
            ++notes;
            lane_notes += is_lane_note_on(midi::Message::note_on(gm::DRUM_CHANNEL, n.note, n.velocity));
        }
    }
    OneTrackChart chart(part.division);
    chart.reserve(2 * notes, lane_notes);
    TrackWriter writer(chart);
    writer.at(0, midi::Message::track_name(part.track_name));

    // In time order: the tempo map first at a tick, then the note-offs, then the note-ons (each
    // kind in its own order), so that a note-off never ends the next note. A note ends a 32nd
    // note after it starts, or where the same note comes again if that is sooner.
    const std::int64_t gate = gate_ticks(part.division);
    struct Pending {
        std::size_t index = 0;
        std::int64_t off = -1; // none
    };
    std::array<Pending, 128> pending{}; // per note: its last note-on and when it ends
    std::priority_queue<Off, std::vector<Off>, std::greater<>> offs; // stale entries included
    std::int64_t end = part.end_tick;
    std::size_t tempo = 0;
    std::size_t index = 0;
    NotesOf ticks(part.hits, part.layout, true);
    const std::vector<Note>* ons = nullptr; // the note-ons of the next tick with notes
    std::size_t next_on = 0;
    auto next_tick = [&] {
        ons = ticks.next_tick();
        next_on = 0;
        if (ons == nullptr) {
            return;
        }
        // A note before of the same note ends here at the latest, before any note-on here.
        for (const Note& n : *ons) {
            Pending& before = pending[static_cast<std::size_t>(n.note)];
            if (before.off > n.tick) {
                before.off = n.tick;
                offs.push({n.tick, before.index, n.note});
            }
        }
    };
    next_tick();
    auto is_due = [&](const Off& off) {
        const Pending& p = pending[static_cast<std::size_t>(off.note)];
        return p.index == off.index && p.off == off.tick;
    };
    for (;;) {
        while (!offs.empty() && !is_due(offs.top())) {
            offs.pop();
        }
        const Note* on = ons ? &(*ons)[next_on] : nullptr;
        const bool has_tempo = tempo < part.tempo_map.size();
        const bool has_off = !offs.empty();
        if (!has_tempo && !has_off && on == nullptr) {
            break;
        }
        constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();
        const std::int64_t tempo_tick = has_tempo ? part.tempo_map[tempo].first : NEVER;
        const std::int64_t off_tick = has_off ? offs.top().tick : NEVER;
        const std::int64_t on_tick = on ? on->tick : NEVER;
        if (has_tempo && tempo_tick <= off_tick && tempo_tick <= on_tick) {
            end = std::max(end, tempo_tick);
            writer.at(tempo_tick, part.tempo_map[tempo++].second);
        } else if (has_off && off_tick <= on_tick) {
            const Off off = offs.top();
            offs.pop();
            pending[static_cast<std::size_t>(off.note)].off = -1;
            end = std::max(end, off.tick);
            writer.at(off.tick, midi::Message::note_off(gm::DRUM_CHANNEL, off.note, 0));
        } else {
            writer.at(on->tick, midi::Message::note_on(gm::DRUM_CHANNEL, on->note, on->velocity));
            pending[static_cast<std::size_t>(on->note)] = {index, on->tick + gate};
            offs.push({on->tick + gate, index, on->note});
            ++index;
            if (++next_on == ons->size()) {
                next_tick();
            }
        }
    }
    writer.at(end, midi::Message::end_of_track());
    MidiChart done = chart.finish();
    done.paired_lanes = part.layout == DrumLayout::four_lane;
    return done;
}

DrumPartCounts count_drum_part(DrumPart part) {
    std::stable_sort(part.tempo_map.begin(), part.tempo_map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    DrumPartCounts counts;
    // The ticks the chart's events stand at: the tempo map, the note-ons, the note-offs (a 32nd
    // note later, or where the same note comes again if that is sooner) and the end.
    std::vector<std::int64_t> ons;
    std::vector<std::int64_t> offs;
    ons.reserve(part.hits.size());
    offs.reserve(part.hits.size());
    std::int64_t end = part.end_tick;
    if (!part.tempo_map.empty()) {
        end = std::max(end, part.tempo_map.back().first);
    }
    const std::int64_t gate = gate_ticks(part.division);
    std::array<std::int64_t, 128> last_on{};
    last_on.fill(-1);
    auto end_note = [&](int note, std::int64_t at) {
        std::int64_t& on = last_on[static_cast<std::size_t>(note)];
        if (on >= 0) {
            const std::int64_t off = std::min(on + gate, at);
            offs.push_back(off);
            end = std::max(end, off);
        }
        on = at;
    };
    // The lane of every note, looked up once.
    static constexpr auto LANES = [] {
        std::array<int, 128> lanes{};
        for (int note = 0; note < 128; ++note) {
            lanes[static_cast<std::size_t>(note)] = lane_of(fold_note(note));
        }
        return lanes;
    }();
    for (NotesOf notes(part.hits, part.layout); const auto* tick = notes.next_tick();) {
        ons.push_back(tick->front().tick);
        for (const Note& n : *tick) {
            const int lane = LANES[static_cast<std::size_t>(n.note)];
            if (lane >= 0 && n.velocity > 0) {
                ++counts.lane_notes[static_cast<std::size_t>(lane)];
                ++counts.notes;
            }
            end_note(n.note, n.tick);
        }
    }
    // The last note of each note ends a 32nd later: those few come by note, not by time.
    const auto last_offs = static_cast<std::ptrdiff_t>(offs.size());
    for (int note = 0; note < 128; ++note) {
        end_note(note, std::numeric_limits<std::int64_t>::max());
    }
    // The note-ons come in time order, the note-offs nearly so, the tempo map is sorted.
    if (std::is_sorted(offs.begin(), offs.begin() + last_offs)) {
        std::sort(offs.begin() + last_offs, offs.end());
        std::inplace_merge(offs.begin(), offs.begin() + last_offs, offs.end());
    } else {
        std::sort(offs.begin(), offs.end());
    }
    std::vector<std::int64_t> notes;
    notes.reserve(ons.size() + offs.size());
    std::merge(ons.begin(), ons.end(), offs.begin(), offs.end(), std::back_inserter(notes));
    std::vector<std::int64_t> ticks;
    ticks.reserve(notes.size() + part.tempo_map.size() + 1);
    std::vector<std::int64_t> tempos;
    tempos.reserve(part.tempo_map.size());
    for (const auto& [tick, message] : part.tempo_map) {
        tempos.push_back(tick);
    }
    std::merge(notes.begin(), notes.end(), tempos.begin(), tempos.end(),
               std::back_inserter(ticks));
    ticks.push_back(end); // the latest of them all
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    // A gap longer than one delta time holds the empty events that bridge it.
    std::int64_t last = 0;
    const bool bridged = std::any_of(ticks.begin(), ticks.end(), [&](std::int64_t tick) {
        return tick - std::exchange(last, tick) > MAX_DELTA;
    });
    if (bridged) {
        std::vector<std::int64_t> walked;
        last = 0;
        for (const std::int64_t tick : ticks) {
            while (tick - last > MAX_DELTA) {
                last += MAX_DELTA;
                walked.push_back(last);
            }
            walked.push_back(tick);
            last = tick;
        }
        ticks = std::move(walked);
    }
    counts.length = MidiChart::_time_at_last(part.division, part.tempo_map, ticks);
    return counts;
}

} // namespace tarvelo
