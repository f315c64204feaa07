// The ring between threads and the hit queue built of two of them: every item arrives once and
// in order, a full ring refuses and the hit queue counts what it loses, and strokes of
// different lanes come out in the order they were put.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/base/event_ring.h"
#include "trainer/base/hit_queue.h"

namespace tarvelo::testing {
namespace {

struct Item {
    int producer = 0;
    int n = 0;
};

TEST(EventRing, HoldsItsCapacityInOrderAndGoesRoundAgain) {
    EventRing<int, 4, Producers::one> ring;
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(ring.push(lap * 10 + i));
        }
        EXPECT_FALSE(ring.push(99)) << "full";
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(ring.front(), nullptr);
            EXPECT_EQ(*ring.pop(), lap * 10 + i);
        }
        EXPECT_EQ(ring.front(), nullptr);
        EXPECT_FALSE(ring.pop());
    }
}

// Three threads hand over at once into a ring smaller than what they send while one takes: all
// of it arrives, once, and each thread's items in its own order.
TEST(EventRing, ManyProducersAndOneConsumerPassEveryItemOnceInEachProducersOrder) {
    constexpr int PRODUCERS = 3;
    constexpr int EACH = 20'000;
    EventRing<Item, 64> ring;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&ring, p] {
            for (int n = 0; n < EACH; ++n) {
                while (!ring.push(Item{p, n})) {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int> next(PRODUCERS, 0);
    int taken = 0;
    bool in_order = true;
    while (taken < PRODUCERS * EACH) {
        if (const auto item = ring.pop()) {
            in_order = in_order && item->n == next[static_cast<std::size_t>(item->producer)]++;
            ++taken;
        }
    }
    for (auto& t : producers) {
        t.join();
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, std::vector<int>(PRODUCERS, EACH));
    EXPECT_FALSE(ring.pop());
}

TEST(HitQueue, StrokesOfBothLanesComeOutInTheOrderTheyWerePut) {
    HitQueue queue;
    const bool from_midi_in[] = {true, false, false, true, true, false, true};
    for (int i = 0; i < 7; ++i) {
        const HitEvent ev{"hit", 36 + i, 100.0 - i}; // time stamps need not rise
        from_midi_in[i] ? queue.put_from_midi_in(ev) : queue.put(ev);
    }
    for (int i = 0; i < 7; ++i) {
        const auto ev = queue.get_nowait();
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->note, 36 + i);
    }
    EXPECT_TRUE(queue.empty());
}

TEST(HitQueue, AFullLaneLosesTheStrokeCountsItAndNeverHoldsBackTheOther) {
    HitQueue queue;
    constexpr auto CAP = HitQueue::LANE_CAPACITY;
    for (std::size_t i = 0; i < CAP + 5; ++i) {
        queue.put_from_midi_in(HitEvent{"hit", 36, static_cast<double>(i)});
    }
    queue.put(HitEvent{"hit", 38, 0.0}); // the keyboard's lane still has room
    EXPECT_EQ(queue.take_dropped(), 5u);
    EXPECT_EQ(queue.take_dropped(), 0u) << "counted once";
    std::size_t kicks = 0;
    int snares = 0;
    while (const auto ev = queue.get_nowait()) {
        ev->note == 36 ? ++kicks : ++snares;
    }
    EXPECT_EQ(kicks, CAP);
    EXPECT_EQ(snares, 1);
    queue.put_from_midi_in(HitEvent{"hit", 42, 1.0});
    EXPECT_EQ(queue.get_nowait()->note, 42) << "room again once taken";
}

// MIDI In's thread and two sharing threads (keyboard, simulator) put while the tick takes:
// every stroke arrives once, each thread's in its own order.
TEST(HitQueue, ThreeProducingThreadsAndTheTick) {
    constexpr int EACH = 3000;
    HitQueue queue;
    std::atomic<int> lost{0};
    auto producer = [&](int note, bool midi_in) {
        return std::thread([&, note, midi_in] {
            for (int n = 0; n < EACH; ++n) {
                const HitEvent ev{"hit", note, static_cast<double>(n)};
                midi_in ? queue.put_from_midi_in(ev) : queue.put(ev);
                if (n % 256 == 0) {
                    std::this_thread::yield(); // leave the tick a chance to keep up
                }
            }
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(producer(36, true));
    threads.push_back(producer(38, false));
    threads.push_back(producer(42, false));
    std::vector<double> next{0, 0, 0};
    int taken = 0;
    bool in_order = true;
    while (taken + lost.load() < 3 * EACH) {
        while (const auto ev = queue.get_nowait()) {
            const std::size_t lane = ev->note == 36 ? 0 : ev->note == 38 ? 1 : 2;
            in_order = in_order && ev->ts >= next[lane];
            next[lane] = ev->ts + 1;
            ++taken;
        }
        lost += static_cast<int>(queue.take_dropped());
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(taken + lost.load(), 3 * EACH);
}

} // namespace
} // namespace tarvelo::testing
