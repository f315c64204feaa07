// Feeds arbitrary bytes to the MusicXML reader, as a plain score and as a compressed one.
// Malformed input must end in a ChartFileError; anything else (a crash, a sanitizer report, a
// hang, memory beyond the fuzzer's limit) is a finding. A score that reads is a MIDI song that
// writes and reads back unchanged, and whose chart holds its notes in time order within its
// length.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/midi/smf.h"
#include "fuzz/chart_checks.h"
#include "trainer/chart/drum_part.h"
#include "trainer/notation/musicxml_reader.h"

using tarvelo::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const tarvelo::notation::ScoreSong song = tarvelo::notation::read_musicxml(bytes);
        require(!song.file.tracks.empty());
        require(tarvelo::midi::parse_smf(tarvelo::midi::write_smf(song.file)) == song.file);
        const tarvelo::MidiChart chart = tarvelo::MidiChart::from_midi_file(song.file);
        require(chart.beats.size() <= tarvelo::MidiChart::MAX_GRID_POINTS);
        double last = 0.0;
        for (const tarvelo::NoteEvent& e : chart.events) {
            require(e.t >= last && e.t <= chart.length);
            last = e.t;
        }
    } catch (const tarvelo::ChartFileError&) {
        // Not a score, a damaged archive, or no percussion part.
    }
    return 0;
}
