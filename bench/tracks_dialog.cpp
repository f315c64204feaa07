// Opening the "Tracks" dialog on a song of many tracks: building the rows, showing the window
// and its first paint, offscreen.
#include <benchmark/benchmark.h>

#include <QPixmap>

#include "bench/qt_app.h"

#include "trainer/gui/settings_dialogs.h"

namespace tarvelo {
namespace {

std::vector<TrackInfo> tracks(int n) {
    std::vector<TrackInfo> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({i, "Track " + std::to_string(i), {i % 16, (i + 9) % 16}});
    }
    return out;
}

void BM_OpenTracksDialog(benchmark::State& state) {
    bench::qt_app("bench_settings");
    const std::vector<TrackInfo> song = tracks(static_cast<int>(state.range(0)));
    const std::set<int> drums = {1};
    const std::set<int> mutes = {2, 5};
    for (auto _ : state) {
        TrackMixerDialog dialog(nullptr, song, drums, mutes, "", [](const auto&, const auto&) {});
        dialog.show();
        benchmark::DoNotOptimize(dialog.grab()); // lays out and paints what shows
        dialog.close();
    }
}
BENCHMARK(BM_OpenTracksDialog)
    ->Arg(41)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace tarvelo
