#include "trainer/audio/device/audio_mixer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvelo {

bool AudioMixer::add(AudioSource* source) {
    for (auto& place : sources_) {
        AudioSource* empty = nullptr;
        if (place.compare_exchange_strong(empty, source)) {
            return true;
        }
    }
    return false;
}

void AudioMixer::remove(AudioSource* source) {
    for (auto& place : sources_) {
        AudioSource* expected = source;
        place.compare_exchange_strong(expected, nullptr);
    }
    // A mix that began before the removal may still hold the source: wait until it ends. An
    // audio thread that died inside one (its server killed) never ends it; after a second no
    // mix can still be running.
    const std::uint64_t seen = mixing_.load();
    if (seen % 2 == 1) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (mixing_.load() == seen && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
    }
}

void AudioMixer::mix(float* left, float* right, int frames, const BlockTime& when) {
    mixing_.fetch_add(1);
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    for (auto& place : sources_) {
        if (AudioSource* source = place.load()) {
            source->render(left, right, frames, when);
        }
    }
    mixing_.fetch_add(1);
}

} // namespace tarvelo
