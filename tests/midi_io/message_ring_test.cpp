// The queue between the sending side and the JACK cycle: first in, first out, never more than
// it holds, and whole messages across threads.
#include <gtest/gtest.h>

#include <thread>

#include "trainer/midi_io/message_ring.h"

namespace tarvelo {
namespace {

ShortMessage numbered(std::uint32_t n) {
    return ShortMessage{3,
                        {static_cast<std::uint8_t>(n & 0x7F),
                         static_cast<std::uint8_t>(n >> 7 & 0x7F),
                         static_cast<std::uint8_t>(n >> 14 & 0x7F)}};
}

std::uint32_t number_of(const ShortMessage& m) {
    return m.bytes[0] | static_cast<std::uint32_t>(m.bytes[1]) << 7 |
           static_cast<std::uint32_t>(m.bytes[2]) << 14;
}

TEST(MessageRing, HoldsItsCapacityInOrderAndGoesRoundAgain) {
    MessageRing ring(5); // rounded up to 8
    for (std::uint32_t round = 0; round < 3; ++round) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            EXPECT_TRUE(ring.push(numbered(round * 8 + i)));
        }
        EXPECT_FALSE(ring.push(numbered(99))) << "full: nothing written";
        for (std::uint32_t i = 0; i < 8; ++i) {
            const ShortMessage* m = ring.front();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(number_of(*m), round * 8 + i);
            ring.pop();
        }
        EXPECT_TRUE(ring.empty());
        EXPECT_EQ(ring.front(), nullptr);
    }
}

TEST(MessageRing, AProducerAndAConsumerThreadPassEveryMessageWholeAndInOrder) {
    constexpr std::uint32_t COUNT = 200000;
    MessageRing ring(64);
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < COUNT; ++i) {
            while (!ring.push(numbered(i))) {
                std::this_thread::yield();
            }
        }
    });
    std::uint32_t next = 0;
    bool in_order = true;
    while (next < COUNT) {
        if (const ShortMessage* m = ring.front()) {
            in_order = in_order && m->size == 3 && number_of(*m) == next;
            ring.pop();
            ++next;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_TRUE(ring.empty());
}

} // namespace
} // namespace tarvelo
