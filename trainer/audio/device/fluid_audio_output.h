#pragma once

#include <memory>

#include "trainer/audio/device/audio_output.h"

namespace tarvelo {

// The sound servers and devices reached through FluidSynth's own audio drivers: they call back
// for each period, and the trainer's mixer fills it.
enum class FluidDriver { pulseaudio, alsa };

// Opens the driver with the options' period size in two periods; AudioError when it does not
// open.
std::unique_ptr<AudioOutput> open_fluid_output(FluidDriver driver, const AudioOptions& options,
                                               AudioMixer& mixer, AudioFailure failure);

} // namespace tarvelo
