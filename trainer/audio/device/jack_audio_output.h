#pragma once

#include <memory>

#include "trainer/audio/device/audio_output.h"

namespace tarvelo {

// The trainer's own JACK client with two output ports, connected to the first two physical
// playback ports. Each period's start comes from JACK's cycle times, carried over to the
// trainer's clock. AudioError when no server runs; a server that goes away later is reported
// through the failure callback.
std::unique_ptr<AudioOutput> open_jack_output(const AudioOptions& options, AudioMixer& mixer,
                                              AudioFailure failure);

} // namespace tarvelo
