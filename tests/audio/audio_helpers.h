#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "trainer/audio/device/audio_mixer.h"
#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/synth/synth.h"

namespace tarvelo::testing {

// The small General MIDI SoundFont the test command installs (Debian's timgm6mb-soundfont).
inline const std::filesystem::path TEST_SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline constexpr double RATE = 48000.0;
inline constexpr double START = 500.0; // the simulated clock at frame 0
inline constexpr int WOOD_BLOCK = 76;

// The delay the engine gives an output of this period.
inline double delay_for_period(int period) {
    return (period + Synth::BLOCK_FRAMES) / RATE + 0.001;
}

// The first frame at or after `from` that is clearly heard.
inline std::optional<std::int64_t> first_onset(const std::vector<float>& samples, std::int64_t from,
                                               float threshold = 1e-3f) {
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(from, 0)); i < samples.size();
         ++i) {
        if (std::abs(samples[i]) > threshold) {
            return static_cast<std::int64_t>(i);
        }
    }
    return std::nullopt;
}

// The loudest sample of [from, to).
inline float peak_of(const std::vector<float>& samples, std::int64_t from, std::int64_t to) {
    float most = 0.0f;
    for (std::int64_t i = std::max<std::int64_t>(from, 0);
         i < std::min<std::int64_t>(to, static_cast<std::int64_t>(samples.size())); ++i) {
        most = std::max(most, std::abs(samples[static_cast<std::size_t>(i)]));
    }
    return most;
}

// The FluidSynth block nearest to a frame: where a message due there starts.
inline std::int64_t nearest_block(double frame) {
    return static_cast<std::int64_t>(std::llround(frame / Synth::BLOCK_FRAMES)) *
           Synth::BLOCK_FRAMES;
}

// The synthesizer over the test SoundFont, rendered to memory in periods of the given size.
struct SynthRig {
    explicit SynthRig(int period, double delay)
        : synth(TEST_SOUNDFONT, RATE, delay), output(mixer, RATE, period, START) {
        mixer.add(&synth);
    }
    explicit SynthRig(int period) : SynthRig(period, delay_for_period(period)) {}
    ~SynthRig() { mixer.remove(&synth); }

    // The frame a clock reading falls on.
    double frame_of(double clock) const { return (clock - START) * RATE; }

    AudioMixer mixer;
    Synth synth;
    OfflineAudioOutput output;
};

} // namespace tarvelo::testing
