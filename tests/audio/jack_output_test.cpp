// The audio output through a private JACK server: its periods stand on the trainer's clock,
// a missing server is a reason, and a server that goes away mid-play is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/midi_io/jack_rig.h"
#include "trainer/audio/device/jack_audio_output.h"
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
            steady_at_render = steady_seconds();
            seen = true;
        }
    }
    static constexpr int SETTLED = 10;
    int periods = 0;
    std::atomic<bool> seen{false};
    double block_clock = 0.0;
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

} // namespace
} // namespace tarvelo::testing
