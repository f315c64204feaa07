#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/midi/smf.h"
#include "trainer/chart/chart.h"

namespace tarvelo::notation {

// A MusicXML score as the trainer plays it: a MIDI song of one track per part, where all
// percussion parts share the first one's track.
struct ScoreSong {
    // Its percussion parts play on the drum channel (9), each drum on its General MIDI key; the
    // other parts with an instrument play their pitches on their own channel and program.
    // Repeats and endings are played out, tied notes are one note. The first track holds the
    // tempo marks and the time signatures (a measure shorter or longer than its time signature,
    // such as a pickup, gets a signature of its own length).
    midi::MidiFile file;
    std::string title;    // the work's title, else the movement's; empty where neither is given
    std::string composer; // empty where not given
};

// Reads a score-partwise MusicXML document, plain text or a compressed (.mxl) archive, told
// apart by their bytes. Throws ChartFileError with the text meant for the user for a document
// that is no such score, for a damaged archive, and for a score without a percussion part.
ScoreSong read_musicxml(std::span<const std::uint8_t> bytes);

// The chart of a score (the song read_musicxml makes, loaded as a MIDI song).
MidiChart load_musicxml(std::span<const std::uint8_t> bytes);
// The same from a file, held to the size limit of a MIDI file.
MidiChart load_musicxml_file(const std::filesystem::path& path);

} // namespace tarvelo::notation
