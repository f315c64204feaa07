// Loading a large song: 16 tracks, 1,000,000 channel messages, tempo and time signature
// changes. Reports the time per load and the peak memory the load adds, per channel message.
// Then the readers of rhythm-game drum parts on a long chart, as text and as notes.mid.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/notes_chart.h"
#include "trainer/chart/notes_mid.h"

namespace {

using tarvelo::midi::Message;

constexpr int TRACKS = 16;
constexpr int MESSAGES_PER_TRACK = 62'500;
constexpr int CHANNEL_MESSAGES = TRACKS * MESSAGES_PER_TRACK;

// A small deterministic generator, so that every run loads the same song.
struct Lcg {
    std::uint32_t state = 12345;
    int next(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
};

std::vector<Message> make_track(int index, Lcg& rng) {
    static constexpr int DRUMS[] = {36, 38, 42, 46, 49, 51, 45, 35, 40, 57};
    std::vector<Message> track;
    track.push_back(Message::track_name("Track " + std::to_string(index)));
    const int channel = index == 9 || index == 15 ? 9 : index;
    for (int i = 0; i < MESSAGES_PER_TRACK; i += 2) {
        auto gap = static_cast<std::uint32_t>(rng.next(4) * 60);
        if (index == 0 && i % 400 == 0) { // the conductor changes tempo and metre
            const auto tempo = static_cast<std::uint32_t>(400'000 + rng.next(300'000));
            track.push_back(Message::set_tempo(tempo, gap));
            if (i % 4000 == 0) {
                track.push_back(Message::time_signature(3 + rng.next(5), i % 8000 ? 8 : 4));
            }
            gap = 0;
        }
        if (i % 50 == 0) {
            track.push_back(Message::control_change(channel, 7, rng.next(128), gap));
            track.push_back(Message::pitchwheel(channel, rng.next(16384) - 8192));
        } else {
            const int note = channel == 9 ? DRUMS[rng.next(10)] : 40 + rng.next(40);
            track.push_back(Message::note_on(channel, note, 1 + rng.next(127), gap));
            track.push_back(Message::note_off(channel, note, 64, 30));
        }
    }
    track.push_back(Message::end_of_track(480));
    return track;
}

// The song as file bytes, built one track at a time to keep the generator's memory small.
std::vector<std::uint8_t> make_song() {
    tarvelo::midi::MidiFile header;
    header.division.ticks_per_quarter = 480;
    header.tracks.resize(TRACKS);
    std::vector<std::uint8_t> bytes = tarvelo::midi::write_smf(header);
    bytes.resize(14); // keep the header only; the tracks follow
    Lcg rng;
    for (int t = 0; t < TRACKS; ++t) {
        tarvelo::midi::MidiFile one;
        one.tracks.push_back(make_track(t, rng));
        const auto chunk = tarvelo::midi::write_smf(one);
        bytes.insert(bytes.end(), chunk.begin() + 14, chunk.end());
    }
    return bytes;
}

// The song written once to a temporary file, removed at exit.
struct SongFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tarvelo-bench-" + std::to_string(::getpid()) + ".mid");
    SongFile() { tarvelo::write_file_bytes(path, make_song()); }
    ~SongFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;
};

const std::filesystem::path& song_path() {
    static const SongFile song;
    return song.path;
}

// Resident and peak resident memory of this process in bytes, from /proc (Linux).
long proc_status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(std::string(key).size()));
        }
    }
    return -1;
}

bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out.flush());
}

void BM_LoadFromFile(benchmark::State& state) {
    const auto& path = song_path();
    std::size_t messages = 0;
    for (auto _ : state) {
        const auto chart = tarvelo::MidiChart::load_from_file(path);
        messages = chart.full_events.size();
        benchmark::DoNotOptimize(chart.events.data());
    }
    if (messages != CHANNEL_MESSAGES) {
        state.SkipWithError("unexpected number of channel messages");
    }
    // One more load outside the timing, with the peak resident size reset before it.
    if (reset_peak()) {
        const long before = proc_status_kb("VmRSS:");
        {
            const auto chart = tarvelo::MidiChart::load_from_file(path);
            benchmark::DoNotOptimize(chart.events.data());
        }
        const long peak = proc_status_kb("VmHWM:");
        if (before >= 0 && peak >= 0) {
            state.counters["peak_bytes_per_msg"] =
                static_cast<double>(peak - before) * 1024.0 / CHANNEL_MESSAGES;
        }
    }
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(2);

// A long rhythm-game drum part: 20 minutes of sixteenth notes at 150 beats per minute with a
// tempo change every bar, kick, snare, cymbals and toms with their markers, at all four
// difficulties (Expert holds every sixteenth, the others fewer).
constexpr int CHART_TPB = 192;
constexpr int CHART_SIXTEENTHS = 20 * 150 * 4;
constexpr int CHART_STEP = CHART_TPB / 4;

std::string make_text_chart() {
    Lcg rng;
    std::string sync = "[SyncTrack]\n{\n  0 = TS 4\n";
    for (int bar = 0; bar * 16 < CHART_SIXTEENTHS; ++bar) {
        sync += "  " + std::to_string(bar * 16 * CHART_STEP) + " = B " +
                std::to_string(140000 + rng.next(20000)) + "\n";
    }
    std::string text = "[Song]\n{\n  Name = \"Bench\"\n  Resolution = 192\n}\n" + sync + "}\n";
    const char* sections[] = {"ExpertDrums", "HardDrums", "MediumDrums", "EasyDrums"};
    for (int d = 0; d < 4; ++d) {
        text += std::string("[") + sections[d] + "]\n{\n";
        for (int i = 0; i < CHART_SIXTEENTHS; i += 1 << d) {
            const std::string at = "  " + std::to_string(i * CHART_STEP) + " = N ";
            text += at + (i % 4 == 0 ? "0 0\n" : "1 0\n");
            const int colour = 2 + rng.next(3);
            text += at + std::to_string(colour) + " 0\n";
            if (rng.next(2) == 0) {
                text += at + std::to_string(64 + colour) + " 0\n"; // its cymbal marker
            }
            if (rng.next(8) == 0) {
                text += at + "34 0\n"; // an accent
            }
        }
        text += "}\n";
    }
    return text;
}

// The same part as a notes.mid: a conductor track and PART DRUMS with tom markers.
std::vector<std::uint8_t> make_notes_mid() {
    Lcg rng;
    tarvelo::midi::MidiFile file;
    file.division.ticks_per_quarter = CHART_TPB;
    auto& conductor = file.tracks.emplace_back();
    conductor.push_back(Message::track_name("conductor"));
    for (int bar = 0; bar * 16 < CHART_SIXTEENTHS; ++bar) {
        conductor.push_back(
            Message::set_tempo(static_cast<std::uint32_t>(380'000 + rng.next(50'000)),
                               bar == 0 ? 0 : 16 * CHART_STEP));
    }
    auto& drums = file.tracks.emplace_back();
    drums.push_back(Message::track_name("PART DRUMS"));
    drums.push_back(Message::meta(
        0x01, {'[', 'm', 'i', 'x', ' ', '3', ' ', 'd', 'r', 'u', 'm', 's', '0', ']'}));
    const int kicks[] = {96, 84, 72, 60};
    for (int i = 0; i < CHART_SIXTEENTHS; ++i) {
        const auto gap = static_cast<std::uint32_t>(i == 0 ? 0 : CHART_STEP - 10);
        const bool tom = rng.next(4) == 0;
        if (tom) {
            drums.push_back(Message::note_on(0, 110, 100, gap));
        }
        int first = 0;
        for (int d = 0; d < 4; ++d) {
            if (i % (1 << d) == 0) {
                const int lane = i % 4 == 0 ? 0 : 1;
                drums.push_back(
                    Message::note_on(0, kicks[d] + lane, 100, tom || first++ ? 0 : gap));
                drums.push_back(Message::note_on(0, kicks[d] + 2, 100));
            }
        }
        drums.push_back(Message::note_off(0, 96, 0, 10));
        if (tom) {
            drums.push_back(Message::note_off(0, 110, 0));
        }
    }
    return tarvelo::midi::write_smf(file);
}

// Loads a drum part again and again with a loader from bytes to chart.
template <typename Load>
void run_loads(benchmark::State& state, std::span<const std::uint8_t> bytes, Load load) {
    std::size_t notes = 0;
    for (auto _ : state) {
        const tarvelo::MidiChart chart = load(bytes, tarvelo::DrumOptions{});
        notes = chart.events.size();
        benchmark::DoNotOptimize(chart.events.data());
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_LoadLongTextChart(benchmark::State& state) {
    static const std::string text = make_text_chart();
    run_loads(state, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
              tarvelo::load_notes_chart);
}
BENCHMARK(BM_LoadLongTextChart)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_LoadLongNotesMid(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = make_notes_mid();
    run_loads(state, bytes, tarvelo::load_notes_mid);
}
BENCHMARK(BM_LoadLongNotesMid)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
