// The memory a very large song takes. Two modes:
//   song_memory write DIR   writes DIR/dense-mid (a notes.mid of 10.5 million Expert drum notes,
//                           about 60 MiB), DIR/four-difficulties-mid (as many notes over the
//                           four difficulties) and DIR/dense-chart (a notes.chart of about
//                           63 MB), each with a song.ini, and DIR/dense.mid (the first notes.mid
//                           as a MIDI song of its own);
//   song_memory load SONG   loads a song folder or MIDI file as the trainer does when the song is
//                           chosen: the
//                           chart, its drum tracks, its dynamics and the verdicts, the output
//                           plan's first window of events and the judging index (built by a first
//                           stroke), and prints the load time.
// scripts/measure-song-memory.sh runs both under /usr/bin/time for the peak resident memory.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "trainer/base/bound.h"
#include "trainer/chart/chart_folder.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/midi_io/routing.h"
#include "trainer/practice/judging.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t MID_HITS = 10'500'000;
constexpr std::uint64_t CHART_BYTES = 63'000'000;

// A small deterministic generator, so that every run writes the same songs.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    out.write(b, 4);
}

void write_ini(const fs::path& folder, const char* name) {
    std::ofstream ini(folder / "song.ini");
    ini << "[song]\nname = " << name << "\nartist = Bench\ncharter = Bench\n";
}

// Format 1: a conductor track (120 BPM, 4/4) and "PART DRUMS" with every note as a note-on and
// a note-on of velocity 0 ten ticks later, in running status: six bytes a note. All notes are
// Expert's, the densest chart a file of this size can hold; or, as charts are made, spread over
// the four difficulties (Expert 40 %, Hard 30 %, Medium 20 %, Easy 10 %).
void write_mid(const fs::path& folder, bool four_difficulties) {
    fs::create_directories(folder);
    std::ofstream out(folder / "notes.mid", std::ios::binary);
    out.write("MThd", 4);
    put32(out, 6);
    const char header[6] = {0, 1, 0, 2, 0x01, static_cast<char>(0xE0)}; // 480 ticks a quarter
    out.write(header, 6);
    const std::string conductor = {0, '\xFF', 0x51, 3,  0x07, '\xA1', 0x20,   0,    '\xFF', 0x58,
                                   4, 4,      2,    24, 8,    0,      '\xFF', 0x2F, 0};
    out.write("MTrk", 4);
    put32(out, static_cast<std::uint32_t>(conductor.size()));
    out.write(conductor.data(), static_cast<std::streamsize>(conductor.size()));

    std::string track = {0, '\xFF', 0x03, 10};
    track += "PART DRUMS";
    track += {0, static_cast<char>(0x99)};
    track.reserve(track.size() + std::size_t{MID_HITS} * 6 + 16);
    Lcg rng;
    bool first = true;
    for (std::uint32_t i = 0; i < MID_HITS; ++i) {
        // Chords of two now and then (kick or snare with a cymbal), else one note every 50 ticks.
        const bool chord = rng.next(3) == 0;
        static constexpr int KICKS[10] = {96, 96, 96, 96, 84, 84, 84, 72, 72, 60};
        const int kick = four_difficulties ? KICKS[i % 10] : 96;
        const char note = static_cast<char>(kick + static_cast<int>(rng.next(5)));
        if (!first) {
            track += static_cast<char>(chord ? 0 : 40);
        }
        first = false;
        track += {note, 100, 10, note, 0};
    }
    track += {0, '\xFF', 0x2F, 0};
    out.write("MTrk", 4);
    put32(out, static_cast<std::uint32_t>(track.size()));
    out.write(track.data(), static_cast<std::streamsize>(track.size()));
}

// [Song], [SyncTrack], [Events] and [ExpertDrums] with a note every 48 ticks and a cymbal marker
// on some yellow, blue and green notes, until the file holds CHART_BYTES.
void write_chart(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream out(folder / "notes.chart", std::ios::binary);
    out << "[Song]\n{\n  Name = \"Dense\"\n  Resolution = 192\n  Offset = 0\n}\n"
           "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n}\n[Events]\n{\n}\n[ExpertDrums]\n{\n";
    Lcg rng;
    std::uint64_t tick = 0;
    while (static_cast<std::uint64_t>(out.tellp()) < CHART_BYTES) {
        const std::uint32_t lane = rng.next(5);
        out << "  " << tick << " = N " << lane << " 0\n";
        if (lane >= 2 && rng.next(2) == 0) {
            out << "  " << tick << " = N " << (64 + lane) << " 0\n";
        }
        tick += 48;
    }
    out << "}\n";
}

// A line of /proc/self/status in MB, or -1 (Linux only).
double status_mb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(std::string(key).size())) * 1024.0 / 1e6;
        }
    }
    return -1.0;
}

int load(const fs::path& song) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    tarvelo::LoadedSong loaded = tarvelo::load_song(
        song.parent_path(), tarvelo::path_to_utf8(song.filename()), tarvelo::Difficulty::expert);
    tarvelo::MidiChart& chart = loaded.chart;
    const auto loaded_at = clock::now();
    const double loaded_rss = status_mb("VmRSS:");
    const double loading_peak = status_mb("VmHWM:");

    // What the trainer builds beside the chart when a song is chosen and played.
    std::set<int> drum_tracks;
    for (int track : tarvelo::choose_drum_tracks(chart)) {
        drum_tracks.insert(track);
    }
    tarvelo::BoundString status;
    tarvelo::Judging judging(status);
    judging.song_dynamics =
        tarvelo::intended_dynamics(
            chart, tarvelo::DrumTrackFilter(drum_tracks, chart));
    judging.reset(&chart);
    tarvelo::OutputRouter router;
    router.restart();
    tarvelo::RouteFilters filters;
    filters.drum_tracks = drum_tracks;
    filters.drum_channel_tracks = chart.drum_channel_tracks;
    router.route(chart.full_events, 1.0, filters, {});
    const std::set<int> muted;
    const tarvelo::JudgeScope scope{drum_tracks, muted};
    const int first_note = chart.events.empty() ? 36 : chart.events.front().note;
    const double first_t = chart.events.empty() ? 0.0 : chart.events.front().t;
    const auto judged = judging.scoreboard.judge(chart, scope, first_note, first_t);
    const auto ready_at = clock::now();

    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%zu notes, %zu messages, first stroke %s; load %.0f ms (peak %.0f MB, then "
                "%.0f MB), ready %.0f ms (%.0f MB)\n",
                chart.events.size(), chart.full_events.size(),
                judged.kind == tarvelo::Judgement::Kind::graded ? "graded" : "not graded",
                ms(loaded_at - start), loading_peak, loaded_rss, ms(ready_at - start),
                status_mb("VmRSS:"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "write") {
            write_mid(fs::path(args[1]) / "dense-mid", false);
            write_ini(fs::path(args[1]) / "dense-mid", "Dense notes.mid");
            fs::copy_file(fs::path(args[1]) / "dense-mid" / "notes.mid",
                          fs::path(args[1]) / "dense.mid", fs::copy_options::overwrite_existing);
            write_mid(fs::path(args[1]) / "four-difficulties-mid", true);
            write_ini(fs::path(args[1]) / "four-difficulties-mid", "Four difficulties notes.mid");
            write_chart(fs::path(args[1]) / "dense-chart");
            write_ini(fs::path(args[1]) / "dense-chart", "Dense notes.chart");
            return 0;
        }
        if (args.size() == 2 && args[0] == "load") {
            return load(args[1]);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: song_memory write DIR | song_memory load FOLDER|FILE\n";
    return 2;
}
