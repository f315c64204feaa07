// The program's own JACK client: what it lists, and the time it gives each incoming message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/midi_io/jack_rig.h"

namespace tarvelo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A device that writes a few messages into one cycle, each at a frame of its choice. With a
// capture latency it has a second port, "<port> captured", that sends the same messages and
// reports that latency, as a MIDI interface's capture driver does.
class FramedSender {
  public:
    struct Event {
        jack_nframes_t frame;
        Bytes bytes;
    };
    FramedSender(const std::string& client, const std::string& port,
                 jack_nframes_t capture_latency = 0)
        : client_(jack_client_open(client.c_str(), JackNoStartServer, nullptr)),
          capture_latency_(capture_latency) {
        ports_.push_back(
            jack_port_register(client_, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        if (capture_latency > 0) {
            ports_.push_back(jack_port_register(client_, (port + " captured").c_str(),
                                                JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
            jack_set_latency_callback(client_, &FramedSender::on_latency, this);
        }
        jack_set_process_callback(client_, &FramedSender::on_cycle, this);
        jack_activate(client_);
    }
    ~FramedSender() { jack_client_close(client_); }
    FramedSender(const FramedSender&) = delete;
    FramedSender& operator=(const FramedSender&) = delete;

    // The events go out together in the next cycle.
    void send(std::vector<Event> events) {
        events_ = std::move(events);
        armed_.store(true);
    }
    jack_nframes_t sample_rate() const { return jack_get_sample_rate(client_); }

  private:
    static int on_cycle(jack_nframes_t nframes, void* self) {
        auto* s = static_cast<FramedSender*>(self);
        const bool armed = s->armed_.exchange(false);
        for (jack_port_t* port : s->ports_) {
            void* buffer = jack_port_get_buffer(port, nframes);
            jack_midi_clear_buffer(buffer);
            for (std::size_t i = 0; armed && i < s->events_.size(); ++i) {
                const Event& e = s->events_[i];
                jack_midi_event_write(buffer, e.frame, e.bytes.data(), e.bytes.size());
            }
        }
        return 0;
    }
    static void on_latency(jack_latency_callback_mode_t mode, void* self) {
        auto* s = static_cast<FramedSender*>(self);
        if (mode == JackCaptureLatency) {
            jack_latency_range_t range{s->capture_latency_, s->capture_latency_};
            jack_port_set_latency_range(s->ports_.back(), JackCaptureLatency, &range);
        }
    }
    jack_client_t* client_;
    jack_nframes_t capture_latency_;
    std::vector<jack_port_t*> ports_;
    std::vector<Event> events_;
    std::atomic<bool> armed_{false};
};

struct Stamped {
    Bytes bytes;
    double at = 0.0;      // the time the port gave it
    double arrived = 0.0; // when the callback ran
};

TEST(JackMidiPorts, EachMessageComesWithTheTimeOfItsFrameOnTheSteadyClock) {
    REQUIRE_JACK(server);
    FramedSender kit{"Roland TD-17", "Roland TD-17 MIDI 1"};
    auto ports = JackMidiPorts::create();
    ASSERT_TRUE(ports->available());
    std::mutex mutex;
    std::vector<Stamped> got;
    auto in = ports->open_timed_input(
        name_containing(ports->input_names(), "TD-17"),
        [&](std::span<const std::uint8_t> bytes, double at) {
            std::lock_guard lock(mutex);
            got.push_back({Bytes(bytes.begin(), bytes.end()), at, steady_seconds()});
        });
    const double before = steady_seconds();
    // Clock and active sensing are left out, as SysEx is; strokes at frames 0 and 1200.
    kit.send({{0, {0xF8}}, {0, {0x99, 38, 100}}, {600, {0xFE}}, {1200, {0x99, 36, 90}}});
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(mutex);
        if (got.size() >= 2) {
            break;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, (Bytes{0x99, 38, 100}));
    EXPECT_EQ(got[1].bytes, (Bytes{0x99, 36, 90}));
    EXPECT_NEAR(got[1].at - got[0].at, 1200.0 / kit.sample_rate(), 1e-4);
    // On the steady clock: near the sending, and not after the handing on. (The server's view
    // of a cycle's start can lag the machine's by a few periods when it is busy.)
    EXPECT_NEAR(got[0].at, before, 0.5);
    EXPECT_LE(got[0].at, got[0].arrived + 0.005);
}

// One stroke through a port without latency and through one behind a capture driver, in the
// same cycle at the same frame: the second was captured 300 frames earlier and is stamped so.
TEST(JackMidiPorts, AMessageIsStampedEarlierByTheCaptureLatencyItsPortReports) {
    REQUIRE_JACK(server);
    FramedSender kit{"Roland TD-17", "Roland TD-17 MIDI 1", 300};
    auto ports = JackMidiPorts::create();
    std::mutex mutex;
    std::vector<double> plain;
    std::vector<double> captured;
    auto into = [&](std::vector<double>& times) {
        return [&mutex, &times](std::span<const std::uint8_t>, double at) {
            std::lock_guard lock(mutex);
            times.push_back(at);
        };
    };
    auto in = ports->open_timed_input("Roland TD-17:Roland TD-17 MIDI 1", into(plain));
    auto in_captured =
        ports->open_timed_input("Roland TD-17:Roland TD-17 MIDI 1 captured", into(captured));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the latencies settle
    kit.send({{100, {0x99, 38, 100}}});
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(mutex);
        if (!plain.empty() && !captured.empty()) {
            break;
        }
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(captured.size(), 1u);
    // 300 frames of the length the server measures, which a busy machine stretches a little.
    const double latency = 300.0 / kit.sample_rate();
    EXPECT_NEAR(plain[0] - captured[0], latency, 0.05 * latency);
}

TEST(JackMidiPorts, TheProgramsOwnPortsAreNoChoiceAndAMissingPortIsAnError) {
    REQUIRE_JACK(server);
    ReceivingDevice synth{"GS Synth", "Microsoft GS Wavetable Synth"};
    SendingDevice kit{"Roland TD-17", "Roland TD-17 MIDI 1"};
    auto ports = JackMidiPorts::create("Tarvelo");
    auto out = ports->open_output(name_containing(ports->output_names(), "Wavetable"));
    auto in = ports->open_input(name_containing(ports->input_names(), "TD-17"), [](auto) {});
    EXPECT_THAT(in->description(), ::testing::HasSubstr("TD-17"));
    EXPECT_EQ(name_containing(ports->output_names(), "Tarvelo"), "");
    EXPECT_EQ(name_containing(ports->input_names(), "Tarvelo"), "");
    EXPECT_THROW(ports->open_output("GS Synth:nowhere"), PortError);
    EXPECT_THROW(ports->open_input("GS Synth:Microsoft GS Wavetable Synth", [](auto) {}), PortError)
        << "a port to send to is no input";
}

} // namespace
} // namespace tarvelo::testing
