// Opening the "Tracks" dialog on a song of many tracks: building the rows, showing the window
// and its first paint, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "trainer/settings/dialogs.h"

namespace tarvelo {
namespace {

QApplication& qt_app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "bench_tracks_dialog";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::vector<TrackInfo> tracks(int n) {
    std::vector<TrackInfo> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({i, "Track " + std::to_string(i), {i % 16, (i + 9) % 16}});
    }
    return out;
}

void BM_OpenTracksDialog(benchmark::State& state) {
    qt_app();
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
