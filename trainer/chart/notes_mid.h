#pragma once

#include <cstdint>
#include <span>

#include "common/midi/smf.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/drum_part.h"

namespace tarvelo {

// The drum part of a rhythm-game notes.mid at one difficulty: the notes of the track named
// "PART DRUMS" ("PART DRUM" where that is missing) in the difficulty's five lanes (Expert 96-100,
// Hard 84-88, Medium 72-76, Easy 60-64; the fifth lane one above; 95 is Expert's second kick
// pedal), with:
// - tom markers 110, 111, 112 (yellow, blue, green): in the pro layout a note is a tom while a
//   marker of its colour is held (from its note-on up to its note-off; a marker of no length
//   covers its own tick), else a cymbal;
// - dynamics: after the text event "[ENABLE_CHART_DYNAMICS]", velocity 127 is an accent and 1 a
//   ghost note;
// - mix events "[mix <difficulty> drums<n>d]" flip red and yellow in the pro layout.
// Other notes (fills, solos, star power, rolls, flams) are markers, not notes. The tempo map is
// every tempo and time signature event of the file, as for any MIDI file; the chart ends with
// the file's last event. Throws ChartFileError without a drum part or without notes at the
// difficulty; a malformed file gives the MIDI reader's midi::MidiFileError. The file is read
// twice over without keeping its events, so that only the drum part's notes are held.
DrumPart drum_part_from_notes_mid(std::span<const std::uint8_t> bytes, const DrumOptions& options);

// The same from the bytes of the file; a malformed file gives the MIDI reader's
// midi::MidiFileError.
MidiChart load_notes_mid(std::span<const std::uint8_t> bytes, const DrumOptions& options);

} // namespace tarvelo
