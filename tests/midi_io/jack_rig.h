#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "trainer/midi_io/rtmidi_ports.h"

class RtMidiIn;
class RtMidiOut;

namespace tarvelo::testing {

// A private JACK server with the dummy driver (no sound card), started for one test under a
// name of its own. The test process's JACK clients find it through JACK_DEFAULT_SERVER.
class JackServer {
  public:
    // Whether jackd can be found on the PATH.
    static bool installed();
    // Starts the server and waits until it accepts clients (a few seconds at most).
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A server name that no server uses, set as the test process's JACK server.
std::string point_jack_at_nowhere();

// One message as a device received it, with the arrival time on the steady clock.
struct Received {
    std::vector<std::uint8_t> bytes;
    double at = 0.0;
};

// A synthesizer or light controller: a virtual MIDI input port that records what arrives.
class ReceivingDevice {
  public:
    ReceivingDevice(const std::string& client, const std::string& port);
    ~ReceivingDevice();
    // Waits until at least n messages have arrived or the timeout has passed; returns all.
    std::vector<Received> wait_for(std::size_t n, double timeout_s = 2.0);
    // What has arrived after a short settling time in which nothing more is expected.
    std::vector<Received> settle(double quiet_s = 0.15);
    void clear();
    // The device's client leaves the server, as when the device is unplugged.
    void unplug();

  private:
    static void on_message(double, std::vector<unsigned char>* msg, void* user);
    std::mutex mutex_;
    std::vector<Received> received_;
    std::unique_ptr<RtMidiIn> port_;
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

// The clock for tests where the MIDI In thread reads it while the test moves it.
class SharedClock final : public Clock {
  public:
    double now() const override { return t.load(); }
    std::atomic<double> t{1000.0};
};

// The trainer over real ports on the test's JACK server. The test moves the clock by hand, so
// the song events go out when the test pumps them after a tick.
struct JackTrainer {
    // Writes the settings, creates the ports over JACK and builds the App.
    App& start(const std::string& settings = "{}");
    // The same on the steady clock, with song events sent by the output thread at their due
    // times as in the program.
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
    std::unique_ptr<RtMidiPorts> ports;
    std::unique_ptr<App> app;
};

// The first listed name that contains the part, or "".
std::string name_containing(const std::vector<std::string>& names, const std::string& part);

// Status byte and data of messages as received, for comparing with what was expected.
std::vector<std::vector<std::uint8_t>> bytes_of(const std::vector<Received>& received);

double steady_seconds();

} // namespace tarvelo::testing
