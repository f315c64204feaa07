#pragma once

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <sndfile.h>

namespace tarvelo::testing {

// Sound files written at test time through libsndfile: no recording is shipped.
inline constexpr int WAV = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
inline constexpr int WAV_FLOAT = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
inline constexpr int FLAC = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
inline constexpr int OGG = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
inline constexpr int OPUS = SF_FORMAT_OGG | SF_FORMAT_OPUS;
inline constexpr int MP3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// Writes interleaved samples (channels per frame) to a new file.
inline void write_sound(const std::filesystem::path& path, int format, int rate, int channels,
                        const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

// A mono sine tone.
inline std::vector<float> tone(double hz, double seconds, int rate, float amplitude = 0.5f) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    }
    return out;
}

// A mono track of silence with a one-sample click at each of the times.
inline std::vector<float> clicks(double seconds, int rate, const std::vector<double>& times) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (double t : times) {
        out.at(static_cast<std::size_t>(std::llround(t * rate))) = 0.9f;
    }
    return out;
}

} // namespace tarvelo::testing
