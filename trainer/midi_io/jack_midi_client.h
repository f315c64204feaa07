#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <jack/jack.h>

#include "trainer/midi_io/jack_cycle_time.h"
#include "trainer/midi_io/jack_order.h"

namespace tarvelo {

// What takes part in every JACK cycle: one of the program's own MIDI ports.
class JackEndpoint {
  public:
    virtual ~JackEndpoint() = default;
    // Runs on the server's cycle thread: it must neither block nor allocate.
    virtual void cycle(jack_nframes_t nframes, const CycleTime& time) = 0;
};

// The program's one client of a running JACK server, which holds every MIDI port the program
// opens. The cycle serves the attached endpoints; attaching and detaching never block the cycle,
// and detach() returns only once the cycle no longer uses the endpoint. With an order, its port
// "order" runs the client before the built-in synthesizer's audio client.
class JackMidiClient {
  public:
    // Opens the client without starting a server; nothing when no server answers.
    static std::shared_ptr<JackMidiClient> open(const std::string& name,
                                                JackOrder* order = nullptr);
    ~JackMidiClient();
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    jack_client_t* handle() const { return client_; }
    // False once the server has shut the client down.
    bool alive() const { return alive_.load(); }
    // Full names of the MIDI ports of other clients with the given flags (JackPortIsOutput: the
    // ports one can read from).
    std::vector<std::string> port_names(unsigned long flags) const;
    // A port of another client with the full name and flags given, or nullptr.
    jack_port_t* other_port(const std::string& name, unsigned long flags) const;
    // Registers a MIDI port of the program's own, named `base` or, where that is taken,
    // `base 2`, `base 3`, ...; nullptr when the server refuses.
    jack_port_t* register_port(const std::string& base, unsigned long flags);
    // Takes part in the cycles from the next one on; false when all places are taken.
    bool attach(JackEndpoint* endpoint);
    // Leaves the cycles; returns once no cycle uses the endpoint any more.
    void detach(JackEndpoint* endpoint);
    // Cycles completed so far.
    std::uint64_t cycles() const { return cycles_.load(); }

  private:
    JackMidiClient(jack_client_t* client, JackOrder* order);
    bool is_mine(const char* name, const jack_port_t* port) const;
    static int process(jack_nframes_t nframes, void* self);
    static void shut_down(void* self);
    CycleTime cycle_time(jack_nframes_t nframes) const;

    static constexpr std::size_t MAX_ENDPOINTS = 16;
    jack_client_t* client_;
    JackOrder* order_;
    jack_port_t* order_port_ = nullptr; // nullptr: no order
    std::array<std::atomic<JackEndpoint*>, MAX_ENDPOINTS> endpoints_{};
    std::atomic<bool> in_cycle_{false};
    std::atomic<bool> alive_{true};
    std::atomic<std::uint64_t> cycles_{0};
    std::mutex edits_; // one attach or detach at a time
};

} // namespace tarvelo
