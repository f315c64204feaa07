// The output scheduler: song events leave when the play position reaches them, changes from the
// event thread take effect for every event due after them, and nothing is sent once a plan
// without play or without the port is in force.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/fakes.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"

namespace tarvelo::testing {
namespace {

using midi::Message;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Message on(int note, int ch = 9) {
    return Message::note_on(ch, note, 100);
}

// Two open fake outputs and a song, every track let through.
struct Outputs {
    explicit Outputs(const Clock& clock) {
        ports.outputs = {"Synth", "Lights"};
        ports.clock = &clock;
        audio = ports.open_output("Synth");
        led = ports.open_output("Lights");
    }
    OutputPlan plan(std::optional<double> start_ts, double speed = 1.0) const {
        OutputPlan p;
        p.events = &song;
        p.timing = PlayTiming{start_ts, speed, 0.0};
        p.filters.mode = PlayMode::all_instruments;
        p.destinations = {destination(output_role(PortRole::audio_out), *audio),
                          destination(output_role(PortRole::led_out), *led)};
        return p;
    }
    std::vector<std::pair<std::string, int>> sent() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& s : ports.sent) {
            out.emplace_back(s.port, s.msg.note());
        }
        return out;
    }
    FakePorts ports;
    std::unique_ptr<OutputPort> audio;
    std::unique_ptr<OutputPort> led;
    SongMessages song;
};

TEST(OutputScheduler, EventsBetweenTwoTicksLeaveAtTheirOwnTimes) {
    FakeClock clock;
    Outputs out(clock);
    // Three events inside one 16 ms frame, the middle one twice as late at half speed.
    out.song = {{0.003, on(36), 0}, {0.007, on(38), 0}, {0.013, on(42), 0}};
    OutputScheduler scheduler(clock, OutputScheduler::Mode::pumped);
    {
        auto held = scheduler.hold();
        scheduler.router().restart();
        scheduler.set_plan(out.plan(1000.0, 0.5), held);
    }
    std::vector<double> wake_ups;
    for (auto due = scheduler.pump(); due; due = scheduler.pump()) {
        wake_ups.push_back(*due);
        clock.t = *due;
    }
    ASSERT_EQ(wake_ups.size(), 3u);
    ASSERT_EQ(out.ports.sent.size(), 6u); // Audio Out, then LED Out, for each
    const double due[] = {1000.006, 1000.014, 1000.026};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(wake_ups[i], due[i]);
        EXPECT_EQ(out.ports.sent[2 * i].port, "Synth");
        EXPECT_EQ(out.ports.sent[2 * i + 1].port, "Lights");
        EXPECT_DOUBLE_EQ(out.ports.sent[2 * i].at, due[i]);
    }
}

TEST(OutputScheduler, AStoppedPlanSendsNothingAndAStartBeginsAgainFromZero) {
    FakeClock clock;
    Outputs out(clock);
    out.song = {{0.0, on(36), 0}, {0.5, on(38), 0}};
    OutputScheduler scheduler(clock, OutputScheduler::Mode::pumped);
    auto start = [&] {
        auto held = scheduler.hold();
        scheduler.router().restart();
        scheduler.set_plan(out.plan(clock.t), held);
    };
    start();
    clock.t += 1.0;
    scheduler.pump();
    EXPECT_EQ(out.ports.sent.size(), 4u);

    scheduler.update(out.plan(std::nullopt)); // Stop
    clock.t += 1.0;
    EXPECT_FALSE(scheduler.pump());
    EXPECT_EQ(out.ports.sent.size(), 4u);

    out.ports.sent.clear();
    start(); // the replay sends the song's opening events again
    scheduler.pump();
    EXPECT_THAT(out.sent(), ElementsAre(std::pair<std::string, int>{"Synth", 36},
                                        std::pair<std::string, int>{"Lights", 36}));
}

TEST(OutputScheduler, AFilterChangeMidPlayGovernsTheEventsDueAfterIt) {
    FakeClock clock;
    Outputs out(clock);
    out.song = {{0.1, on(60, 0), 0}, {0.2, on(38), 1}, {0.3, on(62, 0), 0}, {0.4, on(38), 1}};
    OutputScheduler scheduler(clock, OutputScheduler::Mode::pumped);
    OutputPlan plan = out.plan(clock.t);
    plan.destinations.pop_back(); // LED Out off
    plan.filters.drum_tracks = {1};
    plan.filters.mode = PlayMode::drums_only;
    scheduler.update(plan);
    clock.t += 0.25;
    scheduler.pump();
    EXPECT_THAT(out.sent(), ElementsAre(std::pair<std::string, int>{"Synth", 38}));

    plan.filters.mode = PlayMode::all_instruments; // the mode box, mid-play
    plan.filters.muted_notes = {38};               // and a click on the snare lane
    scheduler.update(plan);
    clock.t += 1.0;
    scheduler.pump();
    EXPECT_THAT(out.sent(), ElementsAre(std::pair<std::string, int>{"Synth", 38},
                                        std::pair<std::string, int>{"Synth", 62}));
}

// A port that only lets the test see when each message came, on the steady clock.
class StampingPort final : public OutputPort {
  public:
    std::string description() const override { return "stamping"; }
    void send(const Message& msg) override {
        if (fail) {
            throw PortError("gone");
        }
        got.push_back({msg, clock.now()});
    }
    void close() override {}
    struct Got {
        Message msg;
        double at;
    };
    SteadyClock clock;
    std::vector<Got> got;
    bool fail = false;
};

TEST(OutputSchedulerThread, SendsAtTheDueTimesWithoutAnyTick) {
    SteadyClock clock;
    SongMessages song;
    for (int i = 0; i < 20; ++i) {
        song.push_back({0.05 + i * 0.004, on(36 + i % 12), 0});
    }
    StampingPort port;
    OutputScheduler scheduler(clock, OutputScheduler::Mode::own_thread);
    const double start = clock.now();
    {
        auto held = scheduler.hold();
        scheduler.router().restart();
        OutputPlan plan;
        plan.events = &song;
        plan.timing = PlayTiming{start, 1.0, 0.0};
        plan.filters.mode = PlayMode::all_instruments;
        plan.destinations = {destination(output_role(PortRole::audio_out), port)};
        scheduler.set_plan(plan, held);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto held = scheduler.hold();
    ASSERT_EQ(port.got.size(), song.size());
    for (std::size_t i = 0; i < song.size(); ++i) {
        EXPECT_EQ(port.got[i].msg, song[i].msg);
        EXPECT_GE(port.got[i].at, start + song[i].t) << "never before its time, event " << i;
    }
}

TEST(OutputSchedulerThread, NothingFollowsTheAllNotesOffAndAFailingPortSparesTheOther) {
    SteadyClock clock;
    SongMessages song;
    for (int i = 0; i < 2000; ++i) {
        song.push_back({i * 0.001, on(36), 0});
    }
    StampingPort synth;
    StampingPort lights;
    lights.fail = true; // unplugged
    OutputScheduler scheduler(clock, OutputScheduler::Mode::own_thread);
    OutputPlan plan;
    plan.events = &song;
    plan.timing = PlayTiming{clock.now(), 1.0, 0.0};
    plan.filters.mode = PlayMode::all_instruments;
    plan.destinations = {destination(output_role(PortRole::audio_out), synth),
                         destination(output_role(PortRole::led_out), lights)};
    scheduler.update(plan);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t at_stop = 0;
    {
        // What Stop does: halt the scheduler, then silence the port while nothing is sent.
        auto held = scheduler.hold();
        plan.timing.start_ts.reset();
        scheduler.set_plan(plan, held);
        synth.send(Message::control_change(0, 123, 0));
        at_stop = synth.got.size();
    }
    EXPECT_GT(at_stop, 10u) << "the synth kept playing while the lights failed";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto held = scheduler.hold();
    EXPECT_EQ(synth.got.size(), at_stop);
    EXPECT_EQ(synth.got.back().msg, Message::control_change(0, 123, 0));
}

TEST(OutputSchedulerThread, EndsAtOnceWhileWaitingForAFarEvent) {
    SteadyClock clock;
    SongMessages song = {{3600.0, on(36), 0}};
    StampingPort port;
    auto scheduler = std::make_unique<OutputScheduler>(clock, OutputScheduler::Mode::own_thread);
    OutputPlan plan;
    plan.events = &song;
    plan.timing = PlayTiming{clock.now(), 1.0, 0.0};
    plan.destinations = {destination(output_role(PortRole::audio_out), port)};
    scheduler->update(plan);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double t0 = clock.now();
    scheduler.reset();
    EXPECT_LT(clock.now() - t0, 0.2);
    EXPECT_THAT(port.got, IsEmpty());
}

// A port that places messages in time (the built-in synthesizer): it keeps each due time.
class TimedPort final : public OutputPort {
  public:
    std::string description() const override { return "timed"; }
    void send(const Message& msg) override { got.emplace_back(msg.note(), std::nullopt); }
    void send_at(const Message& msg, double due) override { got.emplace_back(msg.note(), due); }
    void close() override {}
    std::vector<std::pair<int, std::optional<double>>> got;
};

TEST(OutputScheduler, EachEventAndClickGoesWithTheClockReadingItIsDueAt) {
    FakeClock clock;
    TimedPort port;
    TimedPort lights;
    const SongMessages song = {{0.1, on(36), 0}, {0.3, on(38), 0}};
    OutputScheduler scheduler(clock, OutputScheduler::Mode::pumped);
    OutputPlan plan;
    plan.events = &song;
    plan.timing = PlayTiming{1001.0, 0.5, 0.0}; // half speed, a second of count-in
    plan.filters.mode = PlayMode::all_instruments;
    plan.destinations = {destination(output_role(PortRole::audio_out), port),
                         destination(output_role(PortRole::led_out), lights)};
    plan.clicks = {1000.0, 1000.5};
    {
        auto held = scheduler.hold();
        scheduler.router().restart();
        scheduler.set_plan(plan, held);
    }
    // Woken late for all of them: the due times stay those of the song.
    clock.t = 1002.0;
    scheduler.pump();
    using Got = std::pair<int, std::optional<double>>;
    EXPECT_THAT(port.got, ElementsAre(Got{37, 1000.0}, Got{37, 1000.0}, Got{37, 1000.5},
                                      Got{37, 1000.5}, Got{36, 1001.2}, Got{38, 1001.6}));
    // Every destination gets the song's due times; the clicks only where they sound.
    EXPECT_THAT(lights.got, ElementsAre(Got{36, 1001.2}, Got{38, 1001.6}));
}

TEST(OutputScheduler, TheThreadStartHookRunsOnTheSchedulersOwnThread) {
    SteadyClock clock;
    std::promise<std::thread::id> ran_on;
    {
        OutputScheduler scheduler(clock, OutputScheduler::Mode::own_thread,
                                  [&] { ran_on.set_value(std::this_thread::get_id()); });
        const auto id = ran_on.get_future().get();
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

} // namespace
} // namespace tarvelo::testing
