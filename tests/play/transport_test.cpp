// The transport alone over a settable clock: the play position, the debounce and the countdown.
#include <gtest/gtest.h>

#include "tests/support/fakes.h"
#include "trainer/play/transport.h"

namespace tarvelo::testing {
namespace {

TEST(Transport, PlayPositionRunsAtSpeedFromTheStartPlusTheOffset) {
    FakeClock clock;
    Transport transport(clock);
    transport.timing.speed = 1.5;
    transport.timing.offset = 0.25;
    EXPECT_EQ(transport.position(), 0.0); // stopped, whatever speed and offset say

    transport.start(2.0); // the pre-roll ends at 1002.0
    EXPECT_DOUBLE_EQ(transport.position(), -2.0 * 1.5 + 0.25);
    EXPECT_DOUBLE_EQ(transport.position(1002.0), 0.25);
    clock.t = 1004.0;
    EXPECT_DOUBLE_EQ(transport.position(), 2.0 * 1.5 + 0.25);

    transport.stop();
    EXPECT_EQ(transport.position(), 0.0);
    transport.start(-1.0); // already under way
    EXPECT_DOUBLE_EQ(transport.position(), 1.0 * 1.5 + 0.25);
}

TEST(Transport, TogglesCloserThanAFifthOfASecondToTheLastAcceptedOneAreDropped) {
    FakeClock clock;
    Transport transport(clock);
    EXPECT_TRUE(transport.accept_toggle()); // the first one always counts
    clock.t = 1000.1;
    EXPECT_FALSE(transport.accept_toggle());
    clock.t = 1000.15;
    EXPECT_FALSE(transport.accept_toggle()); // still measured from the accepted one
    clock.t = 1000.2;
    EXPECT_TRUE(transport.accept_toggle()); // 0.2 s after it
    EXPECT_DOUBLE_EQ(transport.last_toggle_ts, clock.t);
}

TEST(Transport, CountdownSaysWhatIsLeftThenGoAndNothingOnceStopped) {
    FakeClock clock;
    Transport transport(clock);
    EXPECT_FALSE(transport.countdown());
    transport.start(2.0);
    auto step = transport.countdown();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, "Start in 2.0s");
    EXPECT_TRUE(step->again);
    clock.t += 1.93; // a late timer: what is left is read afresh
    step = transport.countdown();
    EXPECT_EQ(step->text, "Start in 0.1s");
    clock.t = 1002.0;
    step = transport.countdown();
    EXPECT_EQ(step->text, "GO!");
    EXPECT_FALSE(step->again);
    transport.stop();
    EXPECT_FALSE(transport.countdown());
}

TEST(Transport, TempoPercentIsClampedAndFallsBackTo100) {
    EXPECT_EQ(Transport::tempo_percent(250), 200);
    EXPECT_EQ(Transport::tempo_percent(10), 50);
    EXPECT_EQ(Transport::tempo_percent(120), 120);
    EXPECT_EQ(Transport::tempo_percent(std::nullopt), 100);
}

} // namespace
} // namespace tarvelo::testing
