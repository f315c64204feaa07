// Feeds arbitrary bytes to the reader of notes.mid at every difficulty and layout. A file the
// MIDI reader refuses ends in a MidiFileError, a file without a drum part or without notes at a
// difficulty in a ChartFileError; anything else (a crash, a sanitizer report, a hang) is a
// finding. A chart that loads is one drum track on channel 9 whose notes lie on lanes, in time
// order, within its length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/midi/smf.h"
#include "fuzz/chart_checks.h"
#include "trainer/chart/drum_part.h"
#include "trainer/chart/notes_mid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        tarvelo::midi::parse_smf(bytes);
    } catch (const tarvelo::midi::MidiFileError&) {
        return 0;
    }
    // Each difficulty and layout is a drum part of its own, read from the same bytes.
    for (int d = 0; d < 4; ++d) {
        for (const auto& [pro, five] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            try {
                tarvelo::fuzz::check_rhythm_chart(
                    tarvelo::chart_from_drum_part(tarvelo::drum_part_from_notes_mid(
                        bytes, tarvelo::DrumOptions{tarvelo::Difficulty(d), pro, five})));
            } catch (const tarvelo::midi::MidiFileError&) {
                // The drum track's own reading refuses what the whole file's did not.
            } catch (const tarvelo::ChartFileError&) {
                // No drum part, or no notes at this difficulty.
            }
        }
    }
    return 0;
}
