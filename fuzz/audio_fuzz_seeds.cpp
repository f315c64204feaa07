// Writes small sound files of each format the trainer reads into a folder: seeds for the audio
// fuzz target, made at run time so that no recording is shipped.
//   audio_fuzz_seeds FOLDER
#include <cmath>
#include <string>
#include <vector>

#include <sndfile.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    struct Seed {
        const char* name;
        int format;
        int rate;
        int channels;
    };
    const Seed seeds[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
        {"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 2},
        {"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2},
        {"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000, 1},
        {"e.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
    };
    for (const Seed& seed : seeds) {
        SF_INFO info{};
        info.samplerate = seed.rate;
        info.channels = seed.channels;
        info.format = seed.format;
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            continue;
        }
        std::vector<float> samples(static_cast<std::size_t>(seed.rate / 10 * seed.channels));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.4f * static_cast<float>(std::sin(0.07 * static_cast<double>(i)));
        }
        sf_writef_float(file, samples.data(), seed.rate / 10);
        sf_close(file);
    }
    return 0;
}
