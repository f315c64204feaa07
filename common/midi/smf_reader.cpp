#include "common/midi/smf.h"

namespace tarvelo::midi {

MidiFile parse_smf(std::span<const std::uint8_t>) { throw MidiFileError("not implemented"); }
MidiFile read_smf(const std::filesystem::path&) { throw MidiFileError("not implemented"); }

} // namespace tarvelo::midi
