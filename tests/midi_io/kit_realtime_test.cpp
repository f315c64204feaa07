// What the kit processor promises the MIDI In thread: no allocation per message, and a kit
// map handed over by the event thread while messages are read.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/midi_io/kit_messages.h"
#include "tests/support/counted_allocations.h"
#include "trainer/midi_io/kit_processor.h"

namespace tarvelo::testing {
namespace {

TEST(KitRealtime, ReadingAMessageAllocatesNothing) {
    KitMap map;
    map.rules(0).retrigger_ms = 30;
    map.rules(2).velocity_floor = 12;
    KitProcessor kit(map);
    kit.learn_pedal(true);
    const std::vector<std::uint8_t> messages[] = {
        pedal(0),        pedal(127),     note_on(44, 90), note_on(42, 80), note_on(36, 100),
        note_on(36, 40), note_on(48, 5), pedal(20),       note_on(46, 90), note_off(36),
        note_on(57, 9),  {0xF8},         pedal(0),
    };
    const auto learned = note_on(60, 90);
    double ts = 1.0;
    CountedAllocations counted;
    for (int round = 0; round < 3; ++round) {
        for (const auto& m : messages) {
            (void)kit.process(m, ts);
            ts += 0.004;
        }
    }
    kit.learn_lane(3);
    (void)kit.process(learned, ts);
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_TRUE(kit.take_learned_pedal());
    EXPECT_TRUE(kit.take_learned_note());
}

// Two maps that read note 60 differently, swapped over and over while another thread reads:
// every stroke comes from one whole map or the other, and no copy is freed under the reader.
TEST(KitRealtime, AMapHandedOverWhileTheKitPlays) {
    KitMap kick;
    kick.assign(60, 0);
    KitMap snare;
    snare.assign(60, 1);
    KitProcessor kit(kick);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        double ts = 0.0;
        while (!done.load()) {
            const int note = landed(kit.process(note_on(60, 100), ts += 0.001));
            if (note != 36 && note != 38) {
                ++wrong;
            }
        }
    });
    for (int i = 0; i < 20'000; ++i) {
        kit.set_kit(i % 2 == 0 ? snare : kick);
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace tarvelo::testing
