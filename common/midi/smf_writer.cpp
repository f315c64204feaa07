#include "common/midi/smf.h"

namespace tarvelo::midi {

std::vector<std::uint8_t> write_smf(const MidiFile&) { return {}; }

} // namespace tarvelo::midi
