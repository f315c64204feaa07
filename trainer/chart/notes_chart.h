#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "trainer/chart/chart.h"
#include "trainer/chart/drum_part.h"

namespace tarvelo {

// What the [Song] section of a notes.chart says about the song.
struct ChartSongInfo {
    std::string name;
    std::string artist;
    std::string charter;
    // Offset: how many seconds earlier the audio starts than the chart.
    std::optional<double> offset_seconds;
};

struct TextChart {
    DrumPart part;
    ChartSongInfo song;
    // Which difficulties have notes (in the order of Difficulty), found in the same reading.
    std::array<bool, 4> has_notes{};
};

// Reads the text form of a rhythm-game chart (notes.chart): sections "[Name]" with their lines
// between "{" and "}". Read are [Song] (Resolution, the ticks per quarter note, required;
// Offset; Name, Artist, Charter), [SyncTrack] ("<tick> = B <tempo in thousandths of beats per
// minute>", "<tick> = TS <numerator> [<exponent of the denominator>]") and the drum section of
// the difficulty ([ExpertDrums], [HardDrums], [MediumDrums], [EasyDrums]), whose lines
// "<tick> = N <type> <length>" hold the notes (0 kick, 1 red, 2 yellow, 3 blue, 4 green, 5 the
// fifth lane, 32 the second kick pedal's kick) and the markers of the notes at their tick (66,
// 67, 68 make yellow, blue, green a cymbal; 34-38 accent and 40-44 ghost red to fifth lane);
// its local events "E mix_<difficulty>_drums<n>d" flip red and yellow in the pro layout. Other
// sections and event types are skipped; the chart ends at the last event of [SyncTrack],
// [Events] and the drum sections. The text may be UTF-8 (with or without byte order mark),
// UTF-16 with byte order mark or Windows-1252.
// Throws ChartFileError with the line and the reason for a malformed file, and without notes
// at the difficulty.
TextChart read_notes_chart(std::span<const std::uint8_t> bytes, const DrumOptions& options);

MidiChart load_notes_chart(std::span<const std::uint8_t> bytes, const DrumOptions& options);

} // namespace tarvelo
