// The audio output through a private JACK server: its periods stand on the trainer's clock,
// a missing server is a reason, a server that goes away mid-play is reported, and MIDI In's
// client runs before the output's in each cycle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "tests/midi_io/jack_rig.h"
#include "trainer/audio/device/jack_audio_output.h"
#include "trainer/midi_io/jack_midi_client.h"
#include "trainer/midi_io/jack_order.h"
#include "trainer/midi_io/system_probe.h"

namespace tarvelo::testing {
namespace {

using ::testing::HasSubstr;

class ClockProbe final : public AudioSource {
  public:
    // Looks at a period once the server's clock has settled.
    void render(float*, float*, int, const BlockTime& when) override {
        if (++periods == SETTLED) {
            block_clock = when.clock;
            latency = when.output_latency;
            steady_at_render = steady_seconds();
            seen = true;
        }
    }
    static constexpr int SETTLED = 10;
    int periods = 0;
    std::atomic<bool> seen{false};
    double block_clock = 0.0;
    double latency = 0.0;
    double steady_at_render = 0.0;
};

bool wait_until(const std::function<bool()>& done, double seconds) {
    const double deadline = steady_seconds() + seconds;
    while (!done()) {
        if (steady_seconds() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(JackAudioOutput, WithoutAServerTheReasonSaysSo) {
    quiet_midi_system_libraries();
    point_jack_at_nowhere();
    AudioMixer mixer;
    try {
        open_jack_output({}, mixer, {});
        ADD_FAILURE() << "opened";
    } catch (const AudioError& e) {
        EXPECT_STREQ(e.what(), "no JACK server is running");
    }
}

TEST(JackAudioOutput, PeriodsOnTheTrainersClockAndTheServersEndReported) {
    if (!JackServer::installed()) {
        GTEST_SKIP() << "jackd is not installed";
    }
    quiet_midi_system_libraries();
    std::optional<JackServer> server(std::in_place);
    ASSERT_TRUE(server->ready());
    AudioMixer mixer;
    ClockProbe probe;
    mixer.add(&probe);
    std::mutex mutex;
    std::string reason;
    std::atomic<bool> started{false};
    AudioOptions options;
    options.audio_thread_start = [&] { started = true; };
    auto output = open_jack_output(options, mixer, [&](const std::string& r) {
        std::lock_guard lock(mutex);
        reason = r;
    });
    EXPECT_EQ(output->format().driver, "JACK");
    EXPECT_EQ(output->format().sample_rate, 48000.0);
    EXPECT_EQ(output->format().period_frames, 2048);
    ASSERT_TRUE(wait_until([&] { return probe.seen.load(); }, 5.0));
    EXPECT_TRUE(started);
    // The period stands where its callback ran, on the same clock (within the wobble of the
    // dummy driver's timer).
    const double period = 2048 / 48000.0;
    EXPECT_NEAR(probe.block_clock, probe.steady_at_render, 2 * period);
    // The latency of the playback ports it feeds, known by the time it opened (a reading
    // before the server has gone round the new connections is zero), also for the outputs
    // opened after it on the same server.
    EXPECT_GE(output->format().output_latency, period);
    EXPECT_EQ(probe.latency, output->format().output_latency);
    for (int again = 0; again < 4; ++again) {
        AudioMixer other;
        AudioOptions options_again;
        options_again.client_name = "Tarvelo Synth " + std::to_string(again);
        EXPECT_EQ(open_jack_output(options_again, other, {})->format().output_latency,
                  output->format().output_latency)
            << again;
    }

    server.reset();
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(mutex);
            return !reason.empty();
        },
        5.0));
    EXPECT_THAT(reason, HasSubstr("the JACK server has gone"));
    mixer.remove(&probe);
}

// MIDI In's client's cycle: where its period starts on the trainer's clock.
class MidiCycleProbe final : public JackEndpoint {
  public:
    void cycle(jack_nframes_t, const CycleTime& time) override { start.store(time.start); }
    std::atomic<double> start{0.0};
};

// The output's periods: in how many MIDI In's cycle of the same period had run before.
class OrderProbe final : public AudioSource {
  public:
    OrderProbe(const MidiCycleProbe& midi, double period) : midi_(midi), period_(period) {}
    void render(float*, float*, int, const BlockTime& when) override {
        const int n = periods.load();
        if (n < PERIODS) {
            // The same period lies within a fraction of it; the one before, a period earlier.
            after[n] = std::abs(when.clock - midi_.start.load()) < period_ / 2;
            periods.store(n + 1);
        }
    }
    static constexpr int PERIODS = 400;
    std::array<bool, PERIODS> after{};
    std::atomic<int> periods{0};

  private:
    const MidiCycleProbe& midi_;
    double period_;
};

// Without a connection between the two clients the server runs them in either order, most
// often in the order they opened: a stroke would wait a period to be heard. Whichever opens
// first, the program connects them.
TEST(JackAudioOutput, RunsAfterMidiInsClientInEveryPeriod) {
    if (!JackServer::installed()) {
        GTEST_SKIP() << "jackd is not installed";
    }
    quiet_midi_system_libraries();
    JackServer server(256);
    ASSERT_TRUE(server.ready());
    for (const bool output_first : {true, false}) {
        SCOPED_TRACE(output_first ? "the output opened first" : "MIDI In's client opened first");
        JackOrder order;
        AudioMixer mixer;
        AudioOptions options;
        options.jack_order = &order;
        std::unique_ptr<AudioOutput> output;
        if (output_first) {
            output = open_jack_output(options, mixer, {});
        }
        const auto midi = JackMidiClient::open("Tarvelo", &order);
        ASSERT_TRUE(midi);
        if (!output) {
            output = open_jack_output(options, mixer, {});
        }
        // The ports that order the clients are no MIDI ports to choose.
        EXPECT_EQ(name_containing(midi->port_names(JackPortIsInput), "Tarvelo"), "");
        EXPECT_EQ(name_containing(midi->port_names(JackPortIsOutput), "Tarvelo"), "");
        EXPECT_EQ(midi->other_port("Tarvelo Synth:order", JackPortIsInput), nullptr);
        MidiCycleProbe midi_probe;
        ASSERT_TRUE(midi->attach(&midi_probe));
        OrderProbe probe(midi_probe, 256 / 48000.0);
        ASSERT_TRUE(mixer.add(&probe));
        ASSERT_TRUE(wait_until([&] { return probe.periods.load() == OrderProbe::PERIODS; }, 20.0));
        mixer.remove(&probe);
        midi->detach(&midi_probe);
        // Cycles the server had to give up on a loaded machine may start anew, a few at most.
        const auto after = std::count(probe.after.begin(), probe.after.end(), true);
        EXPECT_GE(after, OrderProbe::PERIODS - 4);
    }
}

} // namespace
} // namespace tarvelo::testing
