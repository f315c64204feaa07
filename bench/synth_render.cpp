// What the built-in synthesizer costs: a dense song rendered to memory at 48 kHz in periods of
// 256 frames, each message handed over at its due time as the output scheduler does. The
// counter "cpu_%_of_real_time" is the CPU time per second of audio, in percent of one core.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/synth/soundfont_finder.h"
#include "trainer/audio/synth/synth.h"
#include "trainer/chart/chart.h"

namespace tarvelo {
namespace {

constexpr double RATE = 48000.0;
constexpr int PERIOD = 256;
constexpr double SONG_SECONDS = 10.0;

// Sixteenth hi-hats at 120 BPM with kick and snare on the beats, ride and crash, a bass line
// in eighths and a four-note chord each bar, notes ending as they should: about 24 messages a
// second, with a few dozen voices sounding at once.
std::vector<TimedMessage> dense_song() {
    std::vector<TimedMessage> song;
    const double sixteenth = 0.125;
    for (int step = 0; step * sixteenth < SONG_SECONDS; ++step) {
        const double t = 0.01 + step * sixteenth;
        song.push_back({t, midi::Message::note_on(9, 42, 70 + step % 4 * 10), 1});
        if (step % 4 == 0) {
            song.push_back({t, midi::Message::note_on(9, step % 8 == 0 ? 36 : 38, 110), 1});
            song.push_back({t, midi::Message::note_on(9, 51, 80), 1});
        }
        if (step % 32 == 0) {
            song.push_back({t, midi::Message::note_on(9, 49, 100), 1});
        }
        if (step % 2 == 0) {
            song.push_back({t, midi::Message::note_on(1, 36 + step % 12, 90), 2});
            song.push_back({t + 0.2, midi::Message::note_off(1, 36 + step % 12, 0), 2});
        }
        if (step % 16 == 0) {
            for (int n : {60, 64, 67, 71}) {
                song.push_back({t, midi::Message::note_on(0, n + step % 5, 80), 0});
                song.push_back({t + 1.9, midi::Message::note_off(0, n + step % 5, 0), 0});
            }
        }
    }
    std::stable_sort(song.begin(), song.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.t < b.t; });
    return song;
}

void render_song(benchmark::State& state, const std::filesystem::path& soundfont) {
    const std::vector<TimedMessage> song = dense_song();
    const double delay = (PERIOD + Synth::BLOCK_FRAMES) / RATE + 0.001;
    Synth synth(soundfont, RATE, delay);
    AudioMixer mixer;
    mixer.add(&synth);
    double start = 100.0;
    for (auto _ : state) {
        OfflineAudioOutput output(mixer, RATE, PERIOD, start, false);
        for (const TimedMessage& e : song) {
            output.render_until(start + e.t);
            synth.schedule(e.msg, start + e.t);
        }
        output.render_until(start + SONG_SECONDS);
        start += SONG_SECONDS + 1.0;
    }
    mixer.remove(&synth);
    // The time per iteration over the seconds of audio it renders.
    state.counters["cpu_%_of_real_time"] = benchmark::Counter(
        SONG_SECONDS / 100.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["messages_per_second"] = static_cast<double>(song.size()) / SONG_SECONDS;
}

void BM_RenderDenseSong_SystemGM(benchmark::State& state) {
    const auto soundfont = find_soundfont("/", "");
    if (!soundfont) {
        state.SkipWithError("no General MIDI SoundFont on this system");
        return;
    }
    state.SetLabel(soundfont->filename().string());
    render_song(state, *soundfont);
}
BENCHMARK(BM_RenderDenseSong_SystemGM)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RenderDenseSong_TimGM6mb(benchmark::State& state) {
    state.SetLabel("TimGM6mb.sf2");
    render_song(state, "/usr/share/sounds/sf2/TimGM6mb.sf2");
}
BENCHMARK(BM_RenderDenseSong_TimGM6mb)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
} // namespace tarvelo
