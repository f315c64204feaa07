#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/midi/gm_drums.h"

namespace tarvelo {

// The twelve lane notes; a note's position here is its lane index.
inline constexpr std::array<int, 12> LANE_ORDER = {
    gm::BASS_DRUM_1,    gm::ACOUSTIC_SNARE, gm::HI_MID_TOM,     gm::LOW_TOM,
    gm::HIGH_FLOOR_TOM, gm::LOW_FLOOR_TOM,  gm::CRASH_CYMBAL_1, gm::RIDE_CYMBAL_1,
    gm::RIDE_BELL,      gm::CLOSED_HI_HAT,  gm::OPEN_HI_HAT,    gm::PEDAL_HI_HAT,
};

// Display labels, in the order the lane colours are written out.
inline constexpr std::array<std::pair<int, std::string_view>, 15> NOTE_LABELS = {{
    {gm::BASS_DRUM_1, "Kick"},
    {gm::ACOUSTIC_SNARE, "Snare"},
    {gm::ELECTRIC_SNARE, "Snare Rim"},
    {gm::HI_MID_TOM, "Tom 1"},
    {gm::LOW_TOM, "Tom 2"},
    {gm::HIGH_FLOOR_TOM, "Tom 3"},
    {gm::LOW_FLOOR_TOM, "Floor Tom"},
    {gm::CRASH_CYMBAL_1, "Crash 1"},
    {gm::CRASH_CYMBAL_2, "Crash 2"},
    {gm::RIDE_CYMBAL_1, "Ride Bow"},
    {gm::RIDE_BELL, "Ride Bell"},
    {gm::RIDE_CYMBAL_2, "Ride Edge"},
    {gm::CLOSED_HI_HAT, "HH Closed"},
    {gm::OPEN_HI_HAT, "HH Open"},
    {gm::PEDAL_HI_HAT, "HH Pedal"},
}};

// Default colour per note, same keys and order as NOTE_LABELS.
inline constexpr std::array<std::pair<int, std::string_view>, 15> LANE_COLORS = {{
    {gm::BASS_DRUM_1, "#f97316"},
    {gm::ACOUSTIC_SNARE, "#ef4444"},
    {gm::ELECTRIC_SNARE, "#fb7185"},
    {gm::HI_MID_TOM, "#22c55e"},
    {gm::LOW_TOM, "#84cc16"},
    {gm::HIGH_FLOOR_TOM, "#10b981"},
    {gm::LOW_FLOOR_TOM, "#14b8a6"},
    {gm::CRASH_CYMBAL_1, "#60a5fa"},
    {gm::CRASH_CYMBAL_2, "#3b82f6"},
    {gm::RIDE_CYMBAL_1, "#8b5cf6"},
    {gm::RIDE_BELL, "#a855f7"},
    {gm::RIDE_CYMBAL_2, "#6366f1"},
    {gm::CLOSED_HI_HAT, "#f59e0b"},
    {gm::OPEN_HI_HAT, "#fde047"},
    {gm::PEDAL_HI_HAT, "#eab308"},
}};

// Variant notes folded onto lane notes.
inline constexpr std::array<std::pair<int, int>, 13> NOTE_REMAP = {{
    {gm::ACOUSTIC_BASS_DRUM, gm::BASS_DRUM_1},
    {gm::SIDE_STICK, gm::ACOUSTIC_SNARE},
    {gm::HAND_CLAP, gm::ACOUSTIC_SNARE},
    {gm::ELECTRIC_SNARE, gm::ACOUSTIC_SNARE},
    {gm::HIGH_TOM, gm::HI_MID_TOM},
    {gm::LOW_MID_TOM, gm::LOW_TOM},
    {gm::VIBRASLAP, gm::CRASH_CYMBAL_1},
    {gm::SPLASH_CYMBAL, gm::CRASH_CYMBAL_1},
    {gm::CHINESE_CYMBAL, gm::CRASH_CYMBAL_1},
    {gm::COWBELL, gm::CRASH_CYMBAL_1},
    {gm::CLOSED_HI_HAT_EDGE, gm::CLOSED_HI_HAT},
    {gm::OPEN_HI_HAT_EDGE, gm::OPEN_HI_HAT},
    {gm::TAMBOURINE, gm::CLOSED_HI_HAT},
}};

// Computer keys (lower-case characters) and the notes they play.
inline constexpr std::array<std::pair<char, int>, 8> KEY_NOTE_MAP = {{
    {'b', gm::BASS_DRUM_1},
    {'s', gm::ACOUSTIC_SNARE},
    {'c', gm::CRASH_CYMBAL_1},
    {'h', gm::CLOSED_HI_HAT},
    {'t', gm::HI_MID_TOM},
    {'z', gm::LOW_TOM},
    {'u', gm::LOW_FLOOR_TOM},
    {'r', gm::RIDE_CYMBAL_1},
}};

// Judge windows in seconds; each bound is inclusive.
inline constexpr double JPERF = 0.03;
inline constexpr double JGREAT = 0.06;
inline constexpr double JGOOD = 0.10;
inline constexpr double JMISS = 0.15;

// Scroll speeds in pixels per second of chart time.
inline constexpr double PPS_HORIZONTAL = 420.0;
inline constexpr double PPS_VERTICAL = 320.0;

// NOTE_REMAP's entry for the note, or the note itself.
constexpr int fold_note(int note) {
    for (const auto& [from, to] : NOTE_REMAP) {
        if (from == note) {
            return to;
        }
    }
    return note;
}

// Position of a lane note in LANE_ORDER; -1 for a note without a lane.
constexpr int lane_of(int note) {
    for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
        if (LANE_ORDER[i] == note) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

constexpr bool is_lane_note(int note) {
    return lane_of(note) >= 0;
}

// The NOTE_LABELS entry, or the note number as text.
std::string note_label(int note);

// The note a (lower-cased) key plays, if any.
std::optional<int> key_note(char lower_key);

// The per-run copy of the lane colours: note to colour string, in insertion order.
class LaneColors {
  public:
    // A copy of LANE_COLORS.
    LaneColors();

    // Colour of a note, if it has one.
    std::optional<std::string> get(int note) const;
    // Replaces the colour of a present note in place, or appends a new note.
    void set(int note, std::string color);

    const std::vector<std::pair<int, std::string>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<int, std::string>> entries_;
};

} // namespace tarvelo
