// The kit map's work per message on the MIDI In thread, beside the plain note-on reading it
// replaces; the target is under a microsecond per message.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "trainer/midi_io/kit_processor.h"
#include "trainer/midi_io/stroke_sources.h"

namespace tarvelo {
namespace {

using Bytes = std::array<std::uint8_t, 3>;

// A bar of a groove as a module sends it: pedal movement on controller 4, hi-hat bow and
// edge, kick and its double trigger, snare and bleed into a tom, rims, note-offs, the chick.
const std::vector<Bytes>& groove() {
    static const std::vector<Bytes> messages = {
        {0xB9, 4, 118}, {0x99, 36, 110}, {0x99, 46, 80}, {0x99, 36, 40}, {0x89, 36, 64},
        {0x99, 46, 75}, {0x99, 38, 120}, {0x99, 46, 78}, {0x99, 48, 5},  {0x89, 38, 64},
        {0x99, 22, 74}, {0x99, 38, 25},  {0xB9, 4, 90},  {0xB9, 4, 40},  {0x99, 26, 95},
        {0xB9, 4, 92},  {0xB9, 4, 118},  {0x99, 44, 85}, {0x99, 46, 60}, {0x99, 58, 100},
        {0x99, 59, 90}, {0x99, 39, 100}, {0x99, 57, 90}, {0xF8, 0, 0},
    };
    return messages;
}

KitMap module_kit() {
    KitMap kit;
    kit.assign(58, 4);
    kit.assign(39, 5);
    kit.assign(59, 7);
    for (const int tom : {2, 3, 4, 5}) {
        kit.rules(tom).velocity_floor = 12;
    }
    kit.rules(0).retrigger_ms = 30;
    kit.set_pedal(PedalRange{118, 6});
    return kit;
}

// One message per iteration, 4 ms apart, cycling through the bar.
void play(benchmark::State& state, KitProcessor& kit) {
    const auto& messages = groove();
    std::size_t i = 0;
    double ts = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kit.process(messages[i], ts));
        ts += 0.004;
        i = i + 1 == messages.size() ? 0 : i + 1;
    }
}

void BM_KitMessage(benchmark::State& state) {
    KitProcessor kit(module_kit());
    play(state, kit);
}
BENCHMARK(BM_KitMessage)->Repetitions(9)->ReportAggregatesOnly(true);

// The same while the event thread hands over a new map as fast as it can (a drummer
// learning pads does it a few times a minute).
void BM_KitMessageWhileMapsAreHandedOver(benchmark::State& state) {
    KitProcessor kit(module_kit());
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const KitMap a = module_kit();
        const KitMap b;
        for (int n = 0; !done.load(); ++n) {
            kit.set_kit(n % 2 == 0 ? a : b);
        }
    });
    play(state, kit);
    done = true;
    writer.join();
}
BENCHMARK(BM_KitMessageWhileMapsAreHandedOver)->Repetitions(9)->ReportAggregatesOnly(true);

// What the callback did before: the plain note-on reading.
void BM_PlainNoteOn(benchmark::State& state) {
    const auto& messages = groove();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(note_of_kit_message(messages[i]));
        i = i + 1 == messages.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_PlainNoteOn)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
} // namespace tarvelo
