#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <jack/types.h>

#include "tests/support/harness.h"
#include "trainer/midi_io/jack_midi_ports.h"
#include "trainer/midi_io/rtmidi_ports.h"

class RtMidiOut;

// Starts a private JACK server for the test, or skips the test where jackd is missing.
#define REQUIRE_JACK(server)                                                                       \
    if (!JackServer::installed()) {                                                                \
        GTEST_SKIP() << "jackd not found: install jackd2 to run the MIDI integration tests";       \
    }                                                                                              \
    JackServer server;                                                                             \
    ASSERT_TRUE(server.ready()) << "the JACK server " << server.name() << " did not start"

namespace tarvelo::testing {

// A private JACK server with the dummy driver (no sound card), started for one test under a
// name of its own. The test process's JACK clients find it through JACK_DEFAULT_SERVER.
class JackServer {
  public:
    // Whether jackd can be found on the PATH.
    static bool installed();
    // Starts the server and waits until it accepts clients (a few seconds at most). The long
    // period keeps it calm on a busy machine, where a client that misses a cycle loses the
    // MIDI events of that cycle.
    explicit JackServer(int period_frames = 2048);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }
    // Holds the server still (no cycle runs) and lets it go on, as a machine too busy for it
    // would; calls that ask the server anything wait meanwhile.
    void pause();
    void resume();

  private:
    enum class Start { ready, exited, failed };
    // One start of jackd: ready, gone at once (no place for another server), or not answering.
    Start spawn(std::vector<char*>& argv);

    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Counts the server's xruns: cycles in which some client did not finish in time.
class XrunCounter {
  public:
    XrunCounter();
    ~XrunCounter();
    XrunCounter(const XrunCounter&) = delete;
    XrunCounter& operator=(const XrunCounter&) = delete;
    int count() const { return count_.load(); }

  private:
    static int on_xrun(void* self);
    std::atomic<int> count_{0};
    void* client_ = nullptr;
};

// A server name that no server uses, set as the test process's JACK server.
std::string point_jack_at_nowhere();

// One message as a device received it, with the arrival time on the steady clock.
struct Received {
    std::vector<std::uint8_t> bytes;
    double at = 0.0;
};

// A synthesizer or light controller: a MIDI input port of a JACK client of its own that records
// what arrives. Its cycle only copies the messages into room set aside beforehand, so that even
// thousands of messages in one cycle cannot make it late: a late client makes the server lose
// a cycle's messages, which would be the receiver's fault, not the sender's.
class ReceivingDevice {
  public:
    ReceivingDevice(const std::string& client, const std::string& port);
    ~ReceivingDevice();
    ReceivingDevice(const ReceivingDevice&) = delete;
    ReceivingDevice& operator=(const ReceivingDevice&) = delete;
    // Waits until at least n messages have arrived or the timeout has passed; returns all.
    std::vector<Received> wait_for(std::size_t n, double timeout_s = 2.0);
    // What has arrived after a short settling time in which nothing more is expected.
    std::vector<Received> settle(double quiet_s = 0.15);
    // Forgets what has arrived so far.
    void clear();
    // The device's client leaves the server, as when the device is unplugged.
    void unplug();

  private:
    struct Slot {
        std::uint8_t size = 0;
        std::uint8_t bytes[3] = {};
        double at = 0.0;
    };
    static constexpr std::size_t CAPACITY = 1 << 18;
    static int on_cycle(std::uint32_t nframes, void* self);
    std::vector<Received> received() const;

    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::size_t> count_{0}; // slots filled by the cycle
    std::size_t from_ = 0;              // the first slot not cleared
    void* client_ = nullptr;
    void* port_ = nullptr;
};

// A drum kit: a virtual MIDI output port.
class SendingDevice {
  public:
    SendingDevice(const std::string& client, const std::string& port);
    ~SendingDevice();
    void send(const std::vector<std::uint8_t>& bytes);

  private:
    std::unique_ptr<RtMidiOut> port_;
};

// A drum kit that strikes at exact frames: each message goes out in the frame of its time on
// the steady clock, as JACK maps its frames onto that clock.
class FramedKit {
  public:
    struct Timed {
        double at = 0.0; // steady clock seconds
        std::vector<std::uint8_t> bytes;
    };
    // captures: the kit sits behind a capture driver, as a kit on a MIDI interface does: each
    // message goes out one period after its time, and the port reports that period as its
    // capture latency.
    FramedKit(const std::string& client, const std::string& port, bool captures = false);
    ~FramedKit();
    FramedKit(const FramedKit&) = delete;
    FramedKit& operator=(const FramedKit&) = delete;
    // Plays the messages, in time order; one whose time has passed goes out at once.
    void play(std::vector<Timed> messages);
    // Waits until every message has gone out, or the timeout has passed; true when all went.
    bool wait_played(double timeout_s);

  private:
    static int on_cycle(std::uint32_t nframes, void* self);
    static void on_latency(jack_latency_callback_mode_t mode, void* self);
    bool captures_;
    std::vector<Timed> messages_;
    std::atomic<bool> armed_{false};
    std::atomic<std::size_t> next_{0};
    void* client_ = nullptr;
    void* port_ = nullptr;
};

// The clock for tests where the MIDI In thread reads it while the test moves it.
class SharedClock final : public Clock {
  public:
    double now() const override { return t.load(); }
    std::atomic<double> t{1000.0};
};

// The trainer over real ports on the test's JACK server. The test moves the clock by hand, so
// the song events go out when the test pumps them after a tick.
struct JackTrainer {
    // Writes the settings, creates the ports over JACK as the program does and builds the App.
    App& start(const std::string& settings = "{}");
    // The same on the steady clock, with song events sent by the output thread at their due
    // times as in the program, and the results kept in `store`.
    App& start_on_time(const std::string& settings);
    void put_song(const std::string& name, const std::vector<std::uint8_t>& bytes);
    // The frame tick that is due, then the song events due at the clock's reading.
    void tick_and_pump();

    TempAppDir dir;
    SharedClock clock;
    SteadyClock steady;
    ManualScheduler scheduler;
    RecordingHost host;
    OutputPump output;
    MemoryStore store;
    std::unique_ptr<MidiPorts> ports; // the program's own JACK ports
    std::unique_ptr<App> app;
};

// The first listed name that contains the part, or "".
std::string name_containing(const std::vector<std::string>& names, const std::string& part);

// Status byte and data of messages as received, for comparing with what was expected.
std::vector<std::vector<std::uint8_t>> bytes_of(const std::vector<Received>& received);

double steady_seconds();

} // namespace tarvelo::testing
