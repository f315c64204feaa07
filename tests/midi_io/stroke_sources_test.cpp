// Strokes from the keyboard, MIDI In and the simulator reaching the queue.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "trainer/midi_io/stroke_sources.h"
#include "trainer/play/sim_random.h"

namespace tarvelo::testing {
namespace {

std::vector<HitEvent> drain(HitQueue& queue) {
    std::vector<HitEvent> out;
    while (auto ev = queue.get_nowait()) {
        out.push_back(*ev);
    }
    return out;
}

TEST(HitInput, KeyboardDrumKeysIgnoreCase) {
    struct Case {
        const char* text;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"b", 36},
        {"B", 36},
        {"s", 38},
        {"R", 51},
        {"x", std::nullopt},
        {"", std::nullopt}, // Shift alone
        {" ", std::nullopt},
        {"bs", std::nullopt},
        {"\xC3\xA4", std::nullopt},
    };
    HitQueue queue;
    FakeClock clock;
    KeyboardSource keyboard(queue, clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clock.t += 1.0;
        keyboard._on_key_hit(c.text);
        const auto got = drain(queue);
        if (!c.note) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, "hit");
        EXPECT_EQ(got[0].note, *c.note);
        EXPECT_EQ(got[0].ts, clock.t);
    }
}

// The kit's messages pass the kit map: a note-on with a velocity on a note of a lane is a
// stroke on the lane's note, with its velocity.
TEST(HitInput, MidiInPassesOnlyNoteOnsWithVelocity) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"note-on ch 10", {0x99, 38, 100}, 38},
        {"velocity 1", {0x90, 36, 1}, 36},
        {"note without a lane", {0x99, 57, 90}, std::nullopt},
        {"snare rim, channel 16", {0x9F, 40, 127}, 38},
        {"velocity 0", {0x99, 38, 0}, std::nullopt},
        {"note-off", {0x89, 38, 64}, std::nullopt},
        {"hi-hat pedal controller", {0xB9, 4, 90}, std::nullopt},
        {"poly aftertouch", {0xA9, 38, 20}, std::nullopt},
        {"channel aftertouch", {0xD9, 20}, std::nullopt},
        {"pitch bend", {0xE0, 0, 64}, std::nullopt},
        {"program change", {0xC9, 5}, std::nullopt},
        {"clock", {0xF8}, std::nullopt},
        {"active sensing", {0xFE}, std::nullopt},
        {"sysex", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"short note-on", {0x99, 38}, std::nullopt},
        {"status only", {0x99}, std::nullopt},
        {"data byte first", {0x26, 100, 0x10}, std::nullopt},
        {"status as note", {0x99, 0x99, 100}, std::nullopt},
        {"status as velocity", {0x99, 38, 0x90}, std::nullopt},
        {"trailing byte", {0x99, 38, 100, 0}, std::nullopt},
    };
    HitQueue queue;
    FakeClock clock;
    clock.t = 1234.5;
    KitSource kit(queue, clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit._midi_callback(c.bytes);
        const auto got = drain(queue);
        if (!c.note) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].note, *c.note);
        EXPECT_EQ(got[0].ts, 1234.5);
        EXPECT_EQ(got[0].velocity, c.bytes[2]);
    }
}

// The kit's port opens by name, feeds its source and closes; a port that refuses to open
// leaves the source closed.
TEST(HitInput, TheKitsPortFeedsTheQueueWhileOpen) {
    HitQueue queue;
    FakeClock clock;
    FakePorts ports;
    ports.inputs = {"Kit A", "Kit B", "Kit C"};
    KitSource kit(queue, clock);
    kit.open(ports, "Kit A");
    ASSERT_NE(kit.in_port(), nullptr);
    ports.deliver({0x99, 38, 100});
    EXPECT_EQ(drain(queue).size(), 1u);
    kit.open(ports, "Kit B"); // in place of the open one
    EXPECT_EQ(ports.closed, std::vector<std::string>{"in:Kit A"});
    ports.fail_open["Kit C"] = "busy";
    EXPECT_THROW(kit.open(ports, "Kit C"), PortError);
    EXPECT_EQ(kit.in_port(), nullptr);
    EXPECT_EQ(ports.closed, (std::vector<std::string>{"in:Kit A", "in:Kit B"}));
}

// Strokes from the kit and the keyboard reach the judging through the queue, which drops them
// while nothing plays.
TEST(HitInput, StrokesWhileStoppedAreDroppedByTheTick) {
    Harness h;
    h.ports.inputs = {"Kit"};
    App& app = h.start();
    h.load_notes({{0.0, 38}});
    app.keyboard()._on_key_hit("s");
    h.ports.deliver({0x99, 38, 100});
    EXPECT_FALSE(app.evq().empty());
    h.tick();
    EXPECT_TRUE(app.evq().empty());
    EXPECT_EQ(app.fields().stats_var.get(), "Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0");
    EXPECT_FALSE(app.song().chart->events[0].judged);
}

TEST(HitInput, RandomLaneNotesCoverEveryLaneAndRepeatFromASeed) {
    seed_random_lane_notes(7);
    std::vector<int> first;
    for (int i = 0; i < 600; ++i) {
        first.push_back(random_lane_note());
    }
    EXPECT_EQ(std::set<int>(first.begin(), first.end()),
              std::set<int>(LANE_ORDER.begin(), LANE_ORDER.end()));
    seed_random_lane_notes(7);
    for (int note : first) {
        ASSERT_EQ(random_lane_note(), note);
    }
}

// The simulator runs on its own thread and reads the clock there, so these tests give it the
// real clock instead of the settable one.
struct SimRig {
    SimRig() : sim(std::make_unique<Simulator>(queue, clock)) {}
    void set_sim(bool on) { sim->set(on); }
    std::vector<HitEvent> drain() {
        std::vector<HitEvent> out;
        while (auto ev = queue.get_nowait()) {
            out.push_back(*ev);
        }
        return out;
    }
    HitQueue queue;
    SteadyClock clock;
    std::unique_ptr<Simulator> sim;
};

using SteadyTime = std::chrono::steady_clock;

double seconds_since(SteadyTime::time_point t0) {
    return std::chrono::duration<double>(SteadyTime::now() - t0).count();
}

TEST(Simulator, StrikesLaneNotesAndStopsWithoutAnotherStroke) {
    SimRig s;
    s.set_sim(true);
    EXPECT_TRUE(s.sim->running.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.set_sim(false);
    EXPECT_FALSE(s.sim->running.load());
    const auto got = s.drain();
    ASSERT_GE(got.size(), 1u);
    for (const HitEvent& ev : got) {
        EXPECT_TRUE(is_lane_note(ev.note)) << ev.note;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(s.queue.empty());
}

// One worker strikes at most once per 0.25 s pause; two would strike twice as often.
TEST(Simulator, SwitchingOffAndOnWithinAPauseKeepsOneWorker) {
    SimRig s;
    s.set_sim(true);
    s.set_sim(false);
    s.set_sim(true);
    const auto t0 = SteadyTime::now();
    s.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    s.set_sim(false);
    const double elapsed = seconds_since(t0);
    const auto got = s.drain();
    const auto most = 1 + static_cast<std::size_t>(elapsed / 0.25);
    EXPECT_LE(got.size(), most) << "over " << elapsed << " s";
}

TEST(Simulator, WorkerIsJoinedAtDestructionWithoutWaitingOutItsPause) {
    SimRig s;
    s.set_sim(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // well inside the first pause
    const auto t0 = SteadyTime::now();
    s.sim.reset();
    EXPECT_LT(seconds_since(t0), 0.2);
}

// The menu entry drives the same worker through the App.
TEST(Simulator, MenuEntrySwitchesTheWorker) {
    Harness h;
    App& app = h.start();
    app.switch_simulator(true);
    EXPECT_TRUE(app.rig().simulator.running.load());
    app.switch_simulator(false);
    EXPECT_FALSE(app.rig().simulator.running.load());
}

} // namespace
} // namespace tarvelo::testing
