#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include <sndfile.h>

namespace tarvelo::bench {

// A stereo WAV file of music-like sound: two tones and a noise burst on every beat at 120
// beats a minute, written a second at a time, so that a file of an hour needs no hour in
// memory.
inline void write_song_sound(const std::filesystem::path& path, double seconds, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    std::vector<float> second(2 * static_cast<std::size_t>(rate));
    const auto total = static_cast<std::int64_t>(seconds * rate);
    for (std::int64_t done = 0; done < total; done += rate) {
        const std::int64_t n = std::min<std::int64_t>(rate, total - done);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / rate;
            const bool beat = std::fmod(t, 0.5) < 0.03;
            const float tonal = static_cast<float>(0.2 * std::sin(2 * M_PI * 220.0 * t) +
                                                   0.1 * std::sin(2 * M_PI * 330.0 * t));
            second[2 * i] = tonal + (beat ? noise(random) : 0.0f);
            second[2 * i + 1] = tonal - (beat ? noise(random) : 0.0f);
        }
        sf_writef_float(file, second.data(), n);
    }
    sf_close(file);
}

} // namespace tarvelo::bench
