// Resident memory over SoundFont changes: the built-in synthesizer sounds through an output
// rendered to memory, and the SoundFont is changed again and again between copies of one file
// under different names, each change rendering a second of strokes. Prints the resident memory
// after the first load and after every change (scripts/measure-soundfont-changes.sh); a
// replaced synthesizer that were kept would add its SoundFont's samples each time.
//   soundfont_changes SOUNDFONT FOLDER [CHANGES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/midi/message.h"
#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/synth/synth_engine.h"

namespace {

constexpr double RATE = 48000.0;
constexpr int PERIOD = 256;

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: soundfont_changes SOUNDFONT FOLDER [CHANGES]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path folder = argv[2];
    const int changes = argc > 3 ? std::atoi(argv[3]) : 20;
    // Two names are enough: each change loads the file anew under the other one.
    const std::filesystem::path copies[] = {folder / "first.sf2", folder / "second.sf2"};
    for (const auto& copy : copies) {
        std::filesystem::copy_file(source, copy,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    tarvelo::OfflineAudioOutput* output = nullptr;
    double clock = 100.0;
    tarvelo::SynthEngine engine(
        {copies[0], PERIOD, "/"}, [](const std::string&) {},
        [&](const tarvelo::AudioOptions&, tarvelo::AudioMixer& mixer,
            const tarvelo::AudioFailure&) -> std::unique_ptr<tarvelo::AudioOutput> {
            auto made = std::make_unique<tarvelo::OfflineAudioOutput>(mixer, RATE, PERIOD, clock,
                                                                      false);
            output = made.get();
            return made;
        });
    auto play_a_second = [&] {
        for (int i = 0; i < 8; ++i) {
            engine.with_synth([&](tarvelo::Synth& synth) {
                synth.play_now(tarvelo::midi::Message::note_on(9, 36 + i, 100));
            });
            output->render_until(clock += 0.125);
        }
    };
    engine.acquire();
    play_a_second();
    const double first = resident_mb();
    std::printf("after the first load: %.1f MB\n", first);
    double highest = first;
    for (int change = 1; change <= changes; ++change) {
        tarvelo::SynthSettings settings = engine.settings();
        settings.soundfont = copies[change % 2];
        engine.reconfigure(settings);
        play_a_second();
        const double now = resident_mb();
        highest = now > highest ? now : highest;
        std::printf("after change %2d: %.1f MB\n", change, now);
    }
    std::printf("%d changes: resident memory grew by at most %.1f MB\n", changes,
                highest - first);
    engine.release();
    return 0;
}
