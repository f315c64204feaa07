#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "trainer/audio/device/audio_source.h"

namespace tarvelo {

// Every source that sounds through the audio output, mixed into the device's buffer. Sources
// come and go on the event thread while the audio thread mixes; a removed source is no longer
// touched once remove() returns, so its owner may destroy it then.
class AudioMixer {
  public:
    static constexpr int MAX_SOURCES = 8;

    // False when all places are taken.
    bool add(AudioSource* source);
    // Waits (briefly, at most one audio period) until the audio thread is done with it.
    void remove(AudioSource* source);

    // The audio thread: the channels are cleared and every source adds its frames.
    void mix(float* left, float* right, int frames, const BlockTime& when);

  private:
    std::array<std::atomic<AudioSource*>, MAX_SOURCES> sources_{};
    // Odd while the audio thread mixes; a removal waits for it to move on.
    std::atomic<std::uint64_t> mixing_{0};
};

} // namespace tarvelo
