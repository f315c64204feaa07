#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo {

// The twelve lane notes; a note's position here is its lane index.
inline constexpr std::array<int, 12> LANE_ORDER = {36, 38, 48, 45, 43, 41, 49, 51, 53, 42, 46, 44};

// Display labels, in the order the lane colours are written out.
inline constexpr std::array<std::pair<int, std::string_view>, 15> NOTE_LABELS = {{
    {36, "Kick"},
    {38, "Snare"},
    {40, "Snare Rim"},
    {48, "Tom 1"},
    {45, "Tom 2"},
    {43, "Tom 3"},
    {41, "Floor Tom"},
    {49, "Crash 1"},
    {57, "Crash 2"},
    {51, "Ride Bow"},
    {53, "Ride Bell"},
    {59, "Ride Edge"},
    {42, "HH Closed"},
    {46, "HH Open"},
    {44, "HH Pedal"},
}};

// Default colour per note, same keys and order as NOTE_LABELS.
inline constexpr std::array<std::pair<int, std::string_view>, 15> LANE_COLORS = {{
    {36, "#f97316"},
    {38, "#ef4444"},
    {40, "#fb7185"},
    {48, "#22c55e"},
    {45, "#84cc16"},
    {43, "#10b981"},
    {41, "#14b8a6"},
    {49, "#60a5fa"},
    {57, "#3b82f6"},
    {51, "#8b5cf6"},
    {53, "#a855f7"},
    {59, "#6366f1"},
    {42, "#f59e0b"},
    {46, "#fde047"},
    {44, "#eab308"},
}};

// Variant notes folded onto lane notes.
inline constexpr std::array<std::pair<int, int>, 13> NOTE_REMAP = {{
    {35, 36},
    {37, 38},
    {39, 38},
    {40, 38},
    {50, 48},
    {47, 45},
    {58, 49},
    {55, 49},
    {52, 49},
    {56, 49},
    {22, 42},
    {26, 46},
    {54, 42},
}};

// Computer keys (lower-case characters) and the notes they play.
inline constexpr std::array<std::pair<char, int>, 8> KEY_NOTE_MAP = {{
    {'b', 36},
    {'s', 38},
    {'c', 49},
    {'h', 42},
    {'t', 48},
    {'z', 45},
    {'u', 41},
    {'r', 51},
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
