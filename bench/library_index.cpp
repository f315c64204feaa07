// The song index over a made library: 10,000 chart folders (song.ini and notes.chart of 800
// notes, in packs of 100 folders two levels deep) and 2,000 General MIDI files of 1,000 notes.
//
// - ReadEveryFile: the baseline, every song.ini and chart file read once into memory, on as
//   many threads as the scanner uses;
// - ColdIndex: the index built from nothing (walk, read, parse, write); both on all cores and
//   on one thread, side by side (on a busy machine the one-thread pair tells the work);
// - WarmStart: an up-to-date index opened, refreshed (nothing changed) and all its rows read;
// - SearchKeystroke: one search over every row; TableKeystroke: the same as the browser's table
//   does it, one typed letter after another;
// - IndexMemory: the heap the rows take as the browser's table holds them;
// - MakeLibrary: makes the library only.
// All run with the files in the page cache (the library is made first): the cold figure is the
// work the index adds, not the disk's speed. TARVELO_LIBRARY_DIR names a folder to make the
// library in (default: below the temporary folder); it is made once and kept for later runs.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/file_io.h"
#include "bench/song_library.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"
#include "trainer/library/library_search.h"
#include "trainer/library/song_table.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo;

using namespace tarvelo::bench;

std::vector<fs::path> song_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(songs_dir())) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    return files;
}

void remove_db() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(fs::path(db_path().string() + suffix));
    }
}

// The argument: the threads to use (0: one per hardware thread, as the trainer does).
void BM_ReadEveryFile(benchmark::State& state) {
    make_library();
    const unsigned threads =
        library::LibraryScanner(static_cast<unsigned>(state.range(0))).threads();
    for (auto _ : state) {
        // Listing the files is part of reading them: the index walks the folder as well.
        const std::vector<fs::path> files = song_files();
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> bytes{0};
        {
            std::vector<std::jthread> pool;
            for (unsigned t = 0; t < threads; ++t) {
                pool.emplace_back([&] {
                    for (std::size_t i = next++; i < files.size(); i = next++) {
                        bytes += read_file_bytes(files[i]).size();
                    }
                });
            }
        }
        benchmark::DoNotOptimize(bytes.load());
        state.counters["files"] = static_cast<double>(files.size());
    }
    state.counters["threads"] = threads;
}

void BM_ColdIndex(benchmark::State& state) {
    make_library();
    for (auto _ : state) {
        state.PauseTiming();
        remove_db();
        state.ResumeTiming();
        library::LibraryDb db(db_path(), {});
        library::LibraryScanner scanner(static_cast<unsigned>(state.range(0)));
        const library::ScanReport report = scanner.refresh(db, songs_dir());
        state.counters["threads"] = scanner.threads();
        state.counters["songs"] = static_cast<double>(report.songs);
        state.counters["read"] = static_cast<double>(report.read);
    }
}

void BM_WarmStart(benchmark::State& state) {
    make_up_to_date_index();
    for (auto _ : state) {
        library::LibraryDb db(db_path(), {});
        library::LibraryScanner scanner;
        const library::ScanReport report = scanner.refresh(db, songs_dir());
        const std::vector<library::SongRecord> rows = db.rows("title");
        benchmark::DoNotOptimize(rows.data());
        state.counters["rows"] = static_cast<double>(rows.size());
        state.counters["read"] = static_cast<double>(report.read);
    }
}

// Opening the index and reading its rows alone: what fills a song list before any walk.
void BM_WarmRows(benchmark::State& state) {
    make_up_to_date_index();
    for (auto _ : state) {
        library::LibraryDb db(db_path(), {});
        const std::vector<library::SongRecord> rows = db.rows("title");
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_SearchKeystroke(benchmark::State& state) {
    make_up_to_date_index();
    const std::vector<library::SongRecord> rows = library::LibraryDb(db_path(), {}).rows("title");
    for (auto _ : state) {
        const auto found = library::search_songs(rows, "artist 29");
        benchmark::DoNotOptimize(found.data());
        state.counters["found"] = static_cast<double>(found.size());
    }
}

// What a keystroke in the browser does: the table's filter over every row, search texts folded
// once beforehand.
void BM_TableKeystroke(benchmark::State& state) {
    make_up_to_date_index();
    library::SongTable table;
    table.set_songs(library::LibraryDb(db_path(), {}).rows());
    const char* const typed[] = {"a", "ar", "art", "arti", "artis", "artist", "artist ", "artist 2",
                                 "artist 29"};
    std::size_t i = 0;
    for (auto _ : state) {
        table.set_filter({.query = typed[i++ % std::size(typed)]});
        benchmark::DoNotOptimize(table.size());
    }
}

// The heap the index takes in memory: its rows as the browser's table holds them.
void BM_IndexMemory(benchmark::State& state) {
    make_up_to_date_index();
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto table = std::make_unique<library::SongTable>();
        table->set_songs(library::LibraryDb(db_path(), {}).rows());
        const std::size_t after = mallinfo2().uordblks;
        state.counters["MB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
        state.counters["rows"] = static_cast<double>(table->total());
    }
}

// Only makes the library (scripts/make-song-library.sh).
void BM_MakeLibrary(benchmark::State& state) {
    for (auto _ : state) {
        make_library();
    }
    state.counters["songs"] = CHART_FOLDERS + MIDI_FILES;
}

BENCHMARK(BM_MakeLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);
// Side by side: all cores, then one thread each (what the work costs, whatever else runs).
BENCHMARK(BM_ReadEveryFile)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ColdIndex)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadEveryFile)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ColdIndex)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WarmStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WarmRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_TableKeystroke)->Unit(benchmark::kMillisecond)->Iterations(90)->UseRealTime();
BENCHMARK(BM_IndexMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
