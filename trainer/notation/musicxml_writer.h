#pragma once

#include <iosfwd>
#include <string>

#include "trainer/notation/score.h"

namespace tarvelo::notation {

// The score as a score-partwise MusicXML 4.0 document with one percussion part: an instrument
// per lane (its General MIDI key on channel 10), unpitched notes on the drum key's positions.
// The same score gives the same bytes.
void write_musicxml(std::ostream& out, const Score& score, const std::string& title);

} // namespace tarvelo::notation
