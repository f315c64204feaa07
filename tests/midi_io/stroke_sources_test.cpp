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

std::vector<HitEvent> drain(App& app) {
    std::vector<HitEvent> out;
    while (auto ev = app.evq.get_nowait()) {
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
    Harness h;
    App& app = h.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h.clock.t += 1.0;
        app._on_key_hit(c.text);
        const auto got = drain(app);
        if (!c.note) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, "hit");
        EXPECT_EQ(got[0].note, *c.note);
        EXPECT_EQ(got[0].ts, h.clock.t);
    }
}

TEST(HitInput, MidiInPassesOnlyNoteOnsWithVelocity) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"note-on ch 10", {0x99, 38, 100}, 38},
        {"velocity 1", {0x90, 36, 1}, 36},
        {"note without a lane", {0x99, 57, 90}, 57},
        {"lowest note, channel 16", {0x9F, 0, 127}, 0},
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
    Harness h;
    App& app = h.start();
    h.clock.t = 1234.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app._midi_callback(c.bytes);
        const auto got = drain(app);
        if (!c.note) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].note, *c.note);
        EXPECT_EQ(got[0].ts, 1234.5);
    }
}

TEST(HitInput, StrokesWhileStoppedAreDroppedByTheTick) {
    Harness h;
    App& app = h.start();
    app.chart = chart_of({{0.0, 38}});
    app._on_key_hit("s");
    app._midi_callback(std::vector<std::uint8_t>{0x99, 38, 100});
    app._tick();
    EXPECT_TRUE(app.evq.empty());
    EXPECT_EQ(app.stats_var.get(), "Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0");
    EXPECT_FALSE(app.chart->events[0].judged);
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
    app.sim_var.set(true);
    app._on_sim_toggle();
    EXPECT_TRUE(app.sim.load());
    app.sim_var.set(false);
    app._on_sim_toggle();
    EXPECT_FALSE(app.sim.load());
}

} // namespace
} // namespace tarvelo::testing
