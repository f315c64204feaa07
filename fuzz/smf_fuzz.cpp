// Feeds arbitrary bytes to the SMF reader and the chart loader. Malformed input must end in a
// MidiFileError; anything else (a crash, a sanitizer report, a hang) is a finding. Whatever the
// reader accepts must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/midi/smf.h"
#include "trainer/chart/chart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    tarvelo::midi::MidiFile file;
    try {
        file = tarvelo::midi::parse_smf(bytes);
    } catch (const tarvelo::midi::MidiFileError&) {
        return 0;
    }
    const tarvelo::MidiChart chart = tarvelo::MidiChart::load_from_bytes(bytes);
    if (chart.track_names.size() != file.tracks.size() ||
        chart.beats.size() > tarvelo::MidiChart::MAX_GRID_POINTS) {
        __builtin_trap();
    }
    if (tarvelo::midi::parse_smf(tarvelo::midi::write_smf(file)) != file) {
        __builtin_trap();
    }
    return 0;
}
