// What the kit processor and the kit's stroke source promise the MIDI In thread: no
// allocation and no lock per message, and a kit map handed over by the event thread while
// messages are read.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/midi_io/kit_messages.h"
#include "tests/support/counted_allocations.h"
#include "tests/support/fakes.h"
#include "trainer/midi_io/kit_processor.h"
#include "trainer/midi_io/stroke_sources.h"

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
    EXPECT_EQ(counted.locks(), 0u);
    EXPECT_TRUE(kit.take_learned_pedal());
    EXPECT_TRUE(kit.take_learned_note());
}

// The guard itself: what it must catch, it catches.
TEST(KitRealtime, TheGuardCountsAnAllocationAndALock) {
    std::mutex mutex;
    CountedAllocations counted;
    std::vector<int> grown;
    grown.push_back(1);
    { std::lock_guard lock(mutex); }
    EXPECT_EQ(counted.stop(), 1u);
#ifndef _WIN32 // where the guard counts locks
    EXPECT_EQ(counted.locks(), 1u);
#endif
}

// From MIDI In's callback to the hit queue: read, mapped and queued without a lock or an
// allocation, the strokes then judged in the order they came.
TEST(KitRealtime, AStrokeReachesTheHitQueueWithoutAllocatingOrLocking) {
    HitQueue queue;
    FakeClock clock;
    KitSource kit(queue, clock);
    const std::vector<std::uint8_t> messages[] = {note_on(36, 100), note_off(36), pedal(90),
                                                  note_on(38, 70), {0xF8}, note_on(42, 50)};
    double ts = 1.0;
    CountedAllocations counted;
    for (int round = 0; round < 50; ++round) {
        for (const auto& m : messages) {
            kit._timed_callback(m, ts += 0.01);
        }
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_EQ(counted.locks(), 0u);
    std::vector<int> notes;
    double last = 0.0;
    while (const auto ev = queue.get_nowait()) {
        EXPECT_GT(ev->ts, last);
        last = ev->ts;
        notes.push_back(ev->note);
    }
    ASSERT_EQ(notes.size(), 150u);
    EXPECT_EQ(notes[0], 36);
    EXPECT_EQ(notes[1], 38);
    EXPECT_EQ(queue.take_dropped(), 0u);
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
