#include "trainer/midi_io/kit_processor.h"

#include <cmath>

namespace tarvelo {

namespace {

constexpr std::uint8_t NOTE_ON = 0x90;
constexpr std::uint8_t CONTROL_CHANGE = 0xB0;

// Where the pedal's own note arrives with the controller this near an end, that end is the
// closed one: the kit sends the note as the pedal closes.
constexpr int PEDAL_END_ZONE = 31;

constexpr std::uint32_t LEARNED_PEDAL = 1u << 16;

// The live line packed into one word: count | note + 1 | velocity | pedal + 1 (0: none yet).
constexpr std::uint64_t pack_live(std::uint32_t count, int note_1, int velocity, int pedal_1) {
    return (std::uint64_t{count} << 32) | (std::uint64_t(note_1) << 16) |
           (std::uint64_t(velocity) << 8) | std::uint64_t(pedal_1);
}

} // namespace

KitProcessor::KitProcessor(const KitMap& kit) : kit_(kit) {}

std::optional<KitStroke> KitProcessor::process(std::span<const std::uint8_t> bytes, double ts) {
    const std::uint32_t request = pedal_request_.load();
    if (request != pedal_request_seen_) {
        pedal_request_seen_ = request;
        if ((request & 1u) != 0) {
            pedal_learner_.begin(pedal_value_);
        } else {
            pedal_learner_.cancel();
        }
    }
    // Only complete three-byte messages count, as for every stroke the trainer ever took.
    if (bytes.size() != 3 || bytes[1] > 0x7F || bytes[2] > 0x7F) {
        return std::nullopt;
    }
    const std::uint8_t kind = bytes[0] & 0xF0;
    if (kind == CONTROL_CHANGE && bytes[1] == PEDAL_CONTROLLER) {
        pedal_moved(bytes[2]);
        return std::nullopt;
    }
    if (kind != NOTE_ON || bytes[2] == 0) {
        return std::nullopt;
    }
    const int note = bytes[1];
    const int velocity = bytes[2];
    ++shown_.count;
    shown_.note = note;
    shown_.velocity = velocity;
    show();
    if (learn_lane_.load() != NO_LANE) {
        const int lane = learn_lane_.exchange(NO_LANE);
        if (lane != NO_LANE) {
            learned_note_.store(lane * 128 + note);
            return std::nullopt;
        }
    }
    if (window_open_.load()) {
        return std::nullopt;
    }
    const Published<KitMap>::Reading kit(kit_);
    return note_on(*kit, note, velocity, ts);
}

std::optional<KitStroke> KitProcessor::note_on(const KitMap& kit, int note, int velocity,
                                               double ts) {
    int lane = kit.lane_of_note(note);
    if (lane == NO_LANE) {
        return std::nullopt;
    }
    if (lane == HH_PEDAL_LANE) {
        pedal_closed_at_ = ts;
        if (pedal_value_ && !kit.pedal()) {
            if (*pedal_value_ >= 127 - PEDAL_END_ZONE) {
                assumed_pedal_ = USUAL_PEDAL;
            } else if (*pedal_value_ <= PEDAL_END_ZONE) {
                assumed_pedal_ = REVERSED_PEDAL;
            }
        }
    } else if (pedal_value_ && (lane == HH_CLOSED_LANE || lane == HH_OPEN_LANE)) {
        // A kit without a pedal controller keeps the lanes of its notes, as it always did.
        if (pedal_closed_at_) {
            const double since = ts - *pedal_closed_at_;
            if (since >= 0.0 && since <= STOMP_WINDOW_S) {
                return std::nullopt;
            }
        }
        const PedalRange range = kit.pedal().value_or(assumed_pedal_);
        lane = range.is_open(*pedal_value_) ? HH_OPEN_LANE : HH_CLOSED_LANE;
    }
    const LaneRules& rules = kit.rules(lane);
    if (velocity < rules.velocity_floor) {
        return std::nullopt;
    }
    std::optional<double>& last = last_stroke_[static_cast<std::size_t>(lane)];
    if (rules.retrigger_ms > 0 && last && std::abs(ts - *last) * 1000.0 < rules.retrigger_ms) {
        return std::nullopt;
    }
    last = ts;
    return KitStroke{LANE_ORDER[static_cast<std::size_t>(lane)], ts, velocity};
}

void KitProcessor::pedal_moved(int value) {
    pedal_value_ = value;
    shown_.pedal = value;
    show();
    if (const auto range = pedal_learner_.feed(value)) {
        learned_pedal_.store(LEARNED_PEDAL | static_cast<std::uint32_t>(range->closed << 8) |
                             static_cast<std::uint32_t>(range->open));
    }
}

void KitProcessor::show() {
    live_.store(pack_live(shown_.count, shown_.note ? *shown_.note + 1 : 0, shown_.velocity,
                          shown_.pedal ? *shown_.pedal + 1 : 0));
}

void KitProcessor::learn_lane(int lane) {
    learned_note_.store(-1);
    learn_lane_.store(lane >= 0 && lane < LANE_COUNT ? lane : NO_LANE);
}

std::optional<LearnedNote> KitProcessor::take_learned_note() {
    const int packed = learned_note_.exchange(-1);
    if (packed < 0) {
        return std::nullopt;
    }
    return LearnedNote{packed / 128, packed % 128};
}

void KitProcessor::learn_pedal(bool wanted) {
    learned_pedal_.store(0);
    const std::uint32_t next = (pedal_request_.load() / 2 + 1) * 2;
    pedal_request_.store(wanted ? next + 1 : next);
}

std::optional<PedalRange> KitProcessor::take_learned_pedal() {
    const std::uint32_t packed = learned_pedal_.exchange(0);
    if ((packed & LEARNED_PEDAL) == 0) {
        return std::nullopt;
    }
    return PedalRange{static_cast<int>((packed >> 8) & 0xFFu), static_cast<int>(packed & 0xFFu)};
}

KitLiveLine KitProcessor::live_line() const {
    const std::uint64_t packed = live_.load();
    KitLiveLine line;
    line.count = static_cast<std::uint32_t>(packed >> 32);
    const int note_1 = static_cast<int>((packed >> 16) & 0xFFu);
    const int pedal_1 = static_cast<int>(packed & 0xFFu);
    if (note_1 > 0) {
        line.note = note_1 - 1;
    }
    line.velocity = static_cast<int>((packed >> 8) & 0xFFu);
    if (pedal_1 > 0) {
        line.pedal = pedal_1 - 1;
    }
    return line;
}

} // namespace tarvelo
