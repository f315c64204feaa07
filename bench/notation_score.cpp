// A five-minute drum part written as notation. Reports the time to build the measures and to
// write the MusicXML.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include <benchmark/benchmark.h>

#include "bench/five_minute_drums.h"
#include "trainer/chart/chart.h"
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"

namespace {

using tarvelo::bench::five_minute_song;

void BM_BuildScore(benchmark::State& state) {
    const tarvelo::MidiChart chart = five_minute_song();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvelo::notation::build_score(chart));
    }
    state.counters["notes"] = static_cast<double>(chart.events.size());
}
BENCHMARK(BM_BuildScore)->Unit(benchmark::kMillisecond);

void BM_WriteMusicXml(benchmark::State& state) {
    const tarvelo::notation::Score score = tarvelo::notation::build_score(five_minute_song());
    for (auto _ : state) {
        std::ostringstream out;
        tarvelo::notation::write_musicxml(out, score, "Five minutes");
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_WriteMusicXml)->Unit(benchmark::kMillisecond);

} // namespace
