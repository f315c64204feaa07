#include "trainer/chart/chart.h"

#include "common/midi/smf.h"

namespace tarvelo {

MidiChart MidiChart::load_from_file(const std::filesystem::path&) {
    throw midi::MidiFileError("not implemented");
}
MidiChart MidiChart::load_from_bytes(std::span<const std::uint8_t>) {
    throw midi::MidiFileError("not implemented");
}
double MidiChart::_ticks_to_seconds(std::int64_t delta, std::int64_t tempo, std::int64_t tpb) {
    return static_cast<double>(delta * tempo) / (static_cast<double>(tpb) * 1000000.0);
}

} // namespace tarvelo
