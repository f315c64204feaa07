// The History window must open in under 100 ms with 10,000 results in the database: built,
// shown and painted until Qt has nothing more to paint. Beside it, the parts of that time:
// reading one song's results, and opening the history file (with its quick check) at start-up.
#include <benchmark/benchmark.h>

#include <QEvent>
#include <QTableView>
#include <filesystem>
#include <random>
#include <string>

#include "bench/qt_app.h"
#include "trainer/gui/history_chart.h"
#include "trainer/gui/history_window.h"
#include "trainer/practice/history_db.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

constexpr const char* SONG = "groove.mid";

// A history file of n results of one song (four lanes each), made once per size and removed at
// exit.
class HistoryFile {
  public:
    explicit HistoryFile(int n) {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("bench-history-" + std::to_string(rd()));
        fs::create_directories(dir_);
        HistoryDb db(path(), {});
        for (int i = 0; i < n; ++i) {
            PlayResult r;
            r.unix_time = 1797330153 + i * 300L;
            r.song = SONG;
            r.length = 183.5;
            r.tempo = 70 + (i / 40) % 60;
            r.perfect = 300 + i % 50;
            r.great = 40 + i % 7;
            r.good = 10 + i % 3;
            r.miss = 5 + i % 4;
            r.extra = i % 6;
            r.unplayed = i % 5;
            r.score = 100000 + 37L * i;
            r.max_combo = 120 + i % 90;
            r.accuracy = 80.0 + (i % 17);
            r.lanes = {{"Kick", {120, 3.5, 8.0, {}}},
                       {"Snare", {90, -6.0, 11.0, {}}},
                       {"Hi-Hat", {150, 1.0, 5.5, {}}},
                       {"Crash", {8, 12.0, 9.0, {}}}};
            r.pass = i % 3 == 0 ? 0 : 1 + i % 10;
            if (r.pass > 0) {
                r.section = LoopSection{true, 5, 8};
            }
            db.record(r);
        }
    }
    ~HistoryFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path path() const { return dir_ / "Tarvelo-history.sqlite"; }

    static const HistoryFile& of_size(int n) {
        static HistoryFile small(100);
        static HistoryFile large(10000);
        return n <= 100 ? small : large;
    }

  private:
    fs::path dir_;
};

// Counts the paints of the widgets it watches.
class PaintCounter final : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void BM_OpenHistoryWindow(benchmark::State& state) {
    bench::qt_app("bench_history");
    HistoryDb db(HistoryFile::of_size(static_cast<int>(state.range(0))).path(), {});
    for (auto _ : state) {
        auto window = std::make_unique<HistoryWindow>(db, SONG);
        PaintCounter counter;
        window->chart_view()->installEventFilter(&counter);
        window->table()->viewport()->installEventFilter(&counter);
        window->show();
        // Until both have painted and a round of events paints nothing more.
        for (int round = 0, before = -1; round < 100 && counter.paints != before; ++round) {
            before = counter.paints;
            QApplication::processEvents();
            if (counter.paints < 2) {
                before = -1;
            }
        }
        state.PauseTiming();
        state.counters["paints"] = counter.paints;
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHistoryWindow)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// As the window reads them (without the lanes), and whole.
void BM_ReadOneSongsResults(benchmark::State& state) {
    HistoryDb db(HistoryFile::of_size(static_cast<int>(state.range(0))).path(), {});
    const auto lanes = state.range(1) == 0 ? HistoryDb::Lanes::skip : HistoryDb::Lanes::read;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.results(std::string(SONG), lanes).size());
    }
}
BENCHMARK(BM_ReadOneSongsResults)
    ->ArgNames({"results", "lanes"})
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_OpenHistoryFile(benchmark::State& state) {
    const fs::path path = HistoryFile::of_size(static_cast<int>(state.range(0))).path();
    for (auto _ : state) {
        HistoryDb db(path, {});
        benchmark::DoNotOptimize(db.enabled());
    }
}
BENCHMARK(BM_OpenHistoryFile)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvelo
