// Any bytes as a song's audio file: opening never crashes, and a file that does not play gives a
// reason; reading, resampling and stretching what a file holds gives finite samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "trainer/audio/stream/stem_mix.h"
#include "trainer/audio/stream/stream_pipeline.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

const std::filesystem::path& input_file() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tarvelo-audio-fuzz-" + std::to_string(getpid()) + ".snd");
    return path;
}

void produce(tarvelo::StreamPipeline& pipeline, const tarvelo::StreamStart& start, int blocks) {
    std::vector<float> out(static_cast<std::size_t>(1024 * pipeline.channels()));
    pipeline.begin(start);
    for (int b = 0; b < blocks; ++b) {
        pipeline.produce(out.data(), 1024);
        for (float s : out) {
            require(std::isfinite(s));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(input_file(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    tarvelo::StemMix mix(tarvelo::AudioSet{{{input_file(), "song", false}}});
    require(mix.playable() || !mix.problems().empty());
    if (!mix.playable()) {
        return 0;
    }
    tarvelo::StreamPipeline pipeline(mix, 48000.0);
    produce(pipeline, {0.0, 0.7, 0.0}, 6);
    produce(pipeline, {0.05, 1.0, -0.02}, 3);
    return 0;
}
