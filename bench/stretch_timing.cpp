// Where a song's recording of clicks is heard against the chart's grid when it plays stretched,
// measured from the trainer's own audio output through a running JACK server
// (scripts/measure-stretch-timing.sh starts it). The recording ("Clicks.ogg" beside
// "Clicks.mid", a click on every beat) is written here; it plays through the trainer's audio
// as the trainer plays it: its reader thread, the built-in synthesizer's JACK output, the
// steady clock, the play position that follows the audio. A recording JACK client takes the
// output's left port; each click heard there (its frame on the steady clock by JACK's frame
// counter, plus the latency the server reports for the port once it has settled) is placed on
// the chart by the position the trainer judges strokes by at that moment, and compared with
// its beat.
//   stretch_timing [--format ogg|wav] [--rate HZ] [--seconds S] [SPEED%...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/audio/jack_recorder.h"
#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"
#include "trainer/audio/device/realtime_priority.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/base/clock.h"

namespace tarvelo {
namespace {

constexpr double BPM = 107.0; // a beat not on a round number of the stretcher's hops
constexpr double FIRST_BEAT = 1.0;
constexpr double PREROLL = 0.5;
constexpr double MAX_SECONDS = 200.0;
// A click is heard from the first frame over this share of the loudest one recorded (a stretch
// smears it, a lossy file the more), and at its loudest frame within PEAK_SPAN of that.
constexpr float SHARE = 0.3f;
constexpr double PEAK_SPAN = 0.05;

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, s)));
}

void print_figures(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("  %-44s nothing measured\n", what);
        return;
    }
    double mean = 0.0;
    for (double m : ms) {
        mean += m;
    }
    mean /= static_cast<double>(ms.size());
    for (double& m : ms) {
        m = std::abs(m);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("  %-44s n %3zu  mean %+7.3f  |dev| p50 %6.3f  p99 %6.3f  max %6.3f ms\n", what,
                ms.size(), mean, at(0.5), at(0.99), ms.back());
}

struct Options {
    std::string format = "ogg";
    int rate = 44100;
    double seconds = 20.0; // chart time of clicks
    std::vector<double> speeds;
};

std::vector<double> write_recording(const std::filesystem::path& dir, const Options& options) {
    std::vector<double> beats;
    for (double t = FIRST_BEAT; t < options.seconds; t += 60.0 / BPM) {
        beats.push_back(t);
    }
    testing::write_sound(dir / ("Clicks." + options.format),
                         options.format == "wav" ? testing::WAV : testing::OGG, options.rate, 1,
                         testing::clicks(options.seconds + 1.0, options.rate, beats));
    return beats;
}

int measure(const Options& options) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvelo-stretch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<double> beats = write_recording(dir, options);
    // The song file the trainer finds the recording beside (its chart is the grid above).
    if (std::FILE* mid = std::fopen((dir / "Clicks.mid").c_str(), "wb")) {
        std::fclose(mid);
    }

    auto console = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    RealtimePriority rt(console);
    SynthEngine engine({}, console, system_audio_opener(),
                       rt.hook("synthesizer's audio thread", AUDIO_THREAD_PRIORITY));
    JsonStore prefs(dir / "prefs.json", console);
    SteadyClock clock;
    TrainerAudio audio(engine, prefs, clock);
    const std::string said = audio.open_song_audio(dir / "Clicks.mid", "Clicks", 0.0);
    if (!said.empty()) {
        std::printf("%s\n", said.c_str());
    }
    if (audio.song_audio() == nullptr) {
        throw std::runtime_error("the recording did not open");
    }
    while (audio.song_audio()->status().state == SongStreamStatus::State::opening) {
        sleep_s(0.01);
    }
    const AudioFormat format = *engine.format();
    std::printf("recording: %s at %d Hz, %zu clicks at %.0f BPM; output: %s, %d frames at %.0f "
                "Hz, latency %.3f ms\n",
                options.format.c_str(), options.rate, beats.size(), BPM, format.driver.c_str(),
                format.period_frames, format.sample_rate, format.output_latency * 1000.0);
    testing::JackRecorder recorder("Tarvelo Synth:left", MAX_SECONDS);
    int failures = 0;
    std::int64_t missed_before = 0;
    for (double percent : options.speeds) {
        const double speed = percent / 100.0;
        const testing::JudgedTimings judged =
            testing::play_recorded(audio, clock, recorder, speed, PREROLL, options.seconds + 0.3);
        const auto missed = audio.song_audio()->player().missed_frames() - missed_before;
        missed_before += missed;
        const std::vector<float> samples = recorder.samples();
        float loudest = 0.0f;
        for (float s : samples) {
            loudest = std::max(loudest, std::abs(s));
        }
        const auto gap = static_cast<std::int64_t>(0.1 * recorder.rate());
        const std::vector<std::int64_t> starts = testing::onsets(samples, SHARE * loudest, gap);
        const std::vector<std::int64_t> peaks = testing::peaks(
            samples, SHARE * loudest, gap, static_cast<std::int64_t>(PEAK_SPAN * recorder.rate()));
        const double latency = recorder.playback_latency();
        auto heard_at = [&](std::int64_t i) {
            return recorder.rendered_at(static_cast<std::size_t>(i)) + latency;
        };
        std::vector<double> peak_followed, start_followed, peak_planned;
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            const double p = judged.position(heard_at(peaks[k]));
            const double beat = testing::nearest_beat(beats, p);
            peak_followed.push_back((p - beat) * 1000.0);
            start_followed.push_back((judged.position(heard_at(starts[k])) - beat) * 1000.0);
            peak_planned.push_back((judged.planned().position(heard_at(peaks[k])) - beat) * 1000.0);
        }
        std::printf("== Tempo %.0f %%: %zu of %zu clicks heard, %lld frames missed; latency %.3f "
                    "ms (the output took %.3f ms)\n",
                    percent, peak_followed.size(), beats.size(), static_cast<long long>(missed),
                    latency * 1000.0, format.output_latency * 1000.0);
        print_figures("loudest frame, on the followed position", peak_followed);
        print_figures("first frame, on the followed position", start_followed);
        print_figures("loudest frame, on the Start's own timing", peak_planned);
        failures += peak_followed.size() == beats.size() ? 0 : 1;
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace tarvelo

int main(int argc, char** argv) {
    tarvelo::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--format" && i + 1 < argc) {
            options.format = argv[++i];
        } else if (arg == "--rate" && i + 1 < argc) {
            options.rate = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else {
            options.speeds.push_back(std::atof(arg.c_str()));
        }
    }
    if (options.speeds.empty()) {
        options.speeds = {50, 70, 100, 150};
    }
    try {
        return tarvelo::measure(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stretch_timing: %s\n", e.what());
        return 1;
    }
}
