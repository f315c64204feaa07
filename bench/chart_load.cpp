// Loading a large song: 16 tracks, 1,000,000 channel messages, tempo and time signature
// changes. Reports the time per load and the peak memory the load adds, per channel message.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "trainer/chart/chart.h"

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

} // namespace
