// The warm start as the drummer sees it: the trainer's main window made over an up-to-date
// index of the made library (12,000 songs), until its song box holds every song and the song
// browser shows them all, offscreen.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>

#include "bench/qt_app.h"
#include "bench/song_library.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/song_browser.h"
#include "trainer/midi_io/output_scheduler.h"

namespace tarvelo {
namespace {

// A system without MIDI: the trainer then runs with the keyboard alone.
class NoPorts final : public MidiPorts {
  public:
    bool available() const override { return false; }
    std::vector<std::string> input_names() override { return {}; }
    std::vector<std::string> output_names() override { return {}; }
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback) override {
        throw std::runtime_error("no MIDI: " + name);
    }
    std::unique_ptr<OutputPort> open_output(const std::string& name) override {
        throw std::runtime_error("no MIDI: " + name);
    }
};

void BM_WarmStartToFilledWindows(benchmark::State& state) {
    bench::qt_app("bench_song_browser");
    bench::make_up_to_date_index();
    const std::size_t songs = library::LibraryDb(bench::db_path(), {}).rows().size();
    AppDirs dirs;
    dirs.app_dir = dirs.res_dir = dirs.config_dir = bench::library_root();
    dirs.icon_dir = bench::library_root() / "icons";
    dirs.mid_dir = bench::songs_dir();
    SteadyClock clock;
    NoPorts ports;
    OutputPump pump;
    for (auto _ : state) {
        auto owned = std::make_unique<MainWindow>(dirs, clock, ports, nullptr, &pump);
        MainWindow& window = *owned;
        window.box_sink = [](const std::string&, const std::string&, const std::string&) {};
        window.start();
        window.show();
        window.open_song_browser();
        // Filled: every song in the box and in the browser's table (those with drums shown).
        while (static_cast<std::size_t>(window.song_box()->count()) < songs ||
               window.song_browser()->model()->table().total() < songs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.PauseTiming();
        state.counters["songs"] = static_cast<double>(window.song_box()->count());
        // The background pass goes on; the window waits for it on its way out.
        owned.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarmStartToFilledWindows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace tarvelo
