// What the reader thread spends on a song's audio: reading, and stretching it to the play
// speed without a change of pitch, as a share of one core (CPU time over the seconds of sound
// made). Arguments: tempo %, and 1 where the song has a drum stem (two stereo buses to
// stretch) or 0 for one file.
#include <ctime>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/song_sound.h"
#include "trainer/audio/stream/stem_mix.h"
#include "trainer/audio/stream/stream_pipeline.h"

namespace tarvelo {
namespace {

constexpr int RATE = 48000;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct SongFiles {
    SongFiles() {
        folder = std::filesystem::temp_directory_path() / "tarvelo-bench-audio";
        std::filesystem::create_directories(folder);
        bench::write_song_sound(folder / "song.wav", 60.0, RATE);
        bench::write_song_sound(folder / "drums.wav", 60.0, RATE);
    }
    ~SongFiles() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

void stretch(benchmark::State& state) {
    static const SongFiles files;
    const double speed = static_cast<double>(state.range(0)) / 100.0;
    AudioSet set{{{files.folder / "song.wav", "song", false}}};
    if (state.range(1) != 0) {
        set.stems.push_back({files.folder / "drums.wav", "drums", true});
    }
    StemMix mix(set);
    StreamPipeline pipeline(mix, RATE);
    std::vector<float> block(static_cast<std::size_t>(1024 * pipeline.channels()));
    constexpr double SECONDS = 10.0; // of sound made each iteration
    double cpu = 0.0;
    for (auto _ : state) {
        pipeline.begin({5.0, speed, 0.0});
        const double before = thread_seconds();
        for (int made = 0; made < SECONDS * RATE; made += 1024) {
            pipeline.produce(block.data(), 1024);
        }
        cpu += thread_seconds() - before;
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["core_%"] = 100.0 * cpu / (SECONDS * static_cast<double>(state.iterations()));
}
BENCHMARK(stretch)
    ->ArgsProduct({{70, 100, 120}, {0, 1}})
    ->ArgNames({"tempo", "stems"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace tarvelo
