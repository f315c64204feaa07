#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "common/midi/smf.h"
#include "groovegen/groove_writer.h"

namespace {

using tarvelo::groovegen::Rng;

// Building the track in memory and serialising it, by bar count (24 is the window's default,
// 10,000 the writer's limit).
void BM_BuildAndSerialise(benchmark::State& state) {
    const long long bars = state.range(0);
    Rng rng(1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto file = tarvelo::groovegen::build_groove("metal", "full", 180, bars, rng);
        bytes = tarvelo::midi::write_smf(file).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAndSerialise)->Arg(24)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The whole call as the window makes it, into a fresh file each time.
void BM_MakeRandomGroove(benchmark::State& state) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench-groove-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    tarvelo::groovegen::GrooveParams params;
    params.bars = state.range(0);
    params.filename = dir / "groove.mid";
    Rng rng(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvelo::groovegen::make_random_groove(dir, params, rng));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MakeRandomGroove)->Arg(24)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
