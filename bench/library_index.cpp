// The song index over a made library: 10,000 chart folders (song.ini and notes.chart of 800
// notes, in packs of 100 folders two levels deep) and 2,000 General MIDI files of 1,000 notes.
//
// - ReadEveryFile: the baseline, every song.ini and chart file read once into memory, on as
//   many threads as the scanner uses;
// - ColdIndex: the index built from nothing (walk, read, parse, write);
// - WarmStart: an up-to-date index opened, refreshed (nothing changed) and all its rows read;
// - SearchKeystroke: one search over every row.
// All run with the files in the page cache (the library is made first): the cold figure is the
// work the index adds, not the disk's speed. TARVELO_LIBRARY_DIR names a folder to make the
// library in (default: below the temporary folder); it is made once and kept for later runs.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"
#include "trainer/library/library_search.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo;

constexpr int CHART_FOLDERS = 10'000;
constexpr int MIDI_FILES = 2'000;
constexpr int CHART_NOTES = 800;
constexpr int MIDI_NOTES = 1'000;

fs::path library_root() {
    const char* dir = std::getenv("TARVELO_LIBRARY_DIR");
    return dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "tarvelo-bench-library";
}

fs::path songs_dir() {
    return library_root() / "songs";
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string chart_text(int seed) {
    std::string text = "[Song]\n{\n  Name = \"Song " + std::to_string(seed) +
                       "\"\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n"
                       "  7680 = B 140000\n}\n[ExpertDrums]\n{\n";
    for (int i = 0; i < CHART_NOTES; ++i) {
        text += "  " + std::to_string(i * 96) + " = N " + std::to_string((i + seed) % 5) + " 0\n";
    }
    return text + "}\n";
}

std::vector<std::uint8_t> midi_bytes(int seed) {
    midi::MidiFile file;
    file.format = 0;
    file.tracks.resize(1);
    auto& t = file.tracks[0];
    t.push_back(midi::Message::track_name("Groove " + std::to_string(seed)));
    t.push_back(midi::Message::set_tempo(500'000));
    static constexpr int DRUMS[] = {36, 38, 42, 46, 49};
    for (int i = 0; i < MIDI_NOTES; ++i) {
        t.push_back(midi::Message::note_on(9, DRUMS[(i + seed) % 5], 60 + i % 60, i == 0 ? 0 : 120));
        t.push_back(midi::Message::note_off(9, DRUMS[(i + seed) % 5], 0, 60));
    }
    t.push_back(midi::Message::end_of_track());
    return midi::write_smf(file);
}

// Makes the library once; a finished one is marked by a file of its own.
void make_library() {
    const fs::path done = library_root() / "made";
    if (fs::exists(done)) {
        return;
    }
    fs::remove_all(library_root());
    for (int i = 0; i < CHART_FOLDERS; ++i) {
        const fs::path folder = songs_dir() / ("Pack " + std::to_string(i / 1000)) /
                                ("Setlist " + std::to_string(i / 100 % 10)) /
                                ("Song " + std::to_string(i));
        fs::create_directories(folder);
        write(folder / "song.ini", "[song]\nname = Song " + std::to_string(i) +
                                       "\nartist = Artist " + std::to_string(i % 300) +
                                       "\nalbum = Album " + std::to_string(i % 900) +
                                       "\ngenre = Rock\nyear = 2001\ncharter = Someone\n");
        write(folder / "notes.chart", chart_text(i));
    }
    fs::create_directories(songs_dir() / "Grooves");
    for (int i = 0; i < MIDI_FILES; ++i) {
        const std::vector<std::uint8_t> bytes = midi_bytes(i);
        std::ofstream(songs_dir() / "Grooves" / ("groove " + std::to_string(i) + ".mid"),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    write(done, "");
}

std::vector<fs::path> song_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(songs_dir())) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    return files;
}

fs::path db_path() {
    return library_root() / "Tarvelo-library.sqlite";
}

void remove_db() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(fs::path(db_path().string() + suffix));
    }
}

void make_up_to_date_index() {
    make_library();
    library::LibraryDb db(db_path(), {});
    library::LibraryScanner().refresh(db, songs_dir());
}

void BM_ReadEveryFile(benchmark::State& state) {
    make_library();
    const unsigned threads = library::LibraryScanner().threads();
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
        library::LibraryScanner scanner;
        const library::ScanReport report = scanner.refresh(db, songs_dir());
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

BENCHMARK(BM_ReadEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ColdIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WarmStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WarmRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
