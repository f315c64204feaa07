#include "trainer/midi_io/jack_midi_ports.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <jack/midiport.h>

#include "trainer/midi_io/jack_midi_client.h"
#include "trainer/midi_io/message_ring.h"
#include "trainer/midi_io/system_probe.h"

namespace tarvelo {

namespace {

using Steady = std::chrono::steady_clock;

// Messages an output holds while they wait for a cycle: some twenty-four cycles' worth of full
// buffers.
constexpr std::size_t QUEUE_CAPACITY = 1 << 16;
constexpr auto QUEUE_POLL = std::chrono::microseconds(500);
// A send into a full queue waits while the cycles take messages out; when no cycle has run for
// this long the server is stuck and the message is lost after all.
constexpr auto STALLED_AFTER = std::chrono::seconds(1);
// Closing waits this long at most for what was sent to go out.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(1);

// Strokes are short messages: the input leaves out SysEx, MIDI time code, clock and active
// sensing, as the trainer's input over RtMidi does.
bool wanted(std::uint8_t status) {
    switch (status) {
    case 0xF0:
    case 0xF7:
    case 0xF1:
    case 0xF8:
    case 0xFE:
        return false;
    default:
        return true;
    }
}

// Connects two full port names; a connection that exists already is as good.
void connect(jack_client_t* client, const std::string& from, const std::string& to) {
    const int rc = jack_connect(client, from.c_str(), to.c_str());
    if (rc != 0 && rc != EEXIST) {
        throw PortError("JACK could not connect " + from + " to " + to);
    }
}

// A new port of the program's own to connect with the other program's port `name`, which has
// the flags given (JackPortIsOutput: one to read from); the new port has the opposite one.
jack_port_t* own_port_for(JackMidiClient* client, const std::string& name,
                          unsigned long other_flags, const std::string& own_name) {
    if (client == nullptr) {
        throw PortError("MIDI support unavailable");
    }
    if (client->other_port(name, other_flags) == nullptr) {
        throw PortError("MIDI port not found: " + name);
    }
    const unsigned long own_flags =
        other_flags == JackPortIsOutput ? JackPortIsInput : JackPortIsOutput;
    jack_port_t* own = client->register_port(own_name, own_flags);
    if (own == nullptr) {
        throw PortError("JACK refused a MIDI port");
    }
    return own;
}

// One of the program's own ports in the client's cycles, from attach until close.
class OwnPort : public JackEndpoint {
  public:
    OwnPort(std::shared_ptr<JackMidiClient> client, jack_port_t* port)
        : client_(std::move(client)), port_(port) {}

    // Joins the cycles; the port goes again when it cannot.
    void join() {
        if (!client_->attach(this)) {
            leave();
            throw PortError("too many MIDI ports open");
        }
    }
    std::string full_name() const { return jack_port_name(port_); }

  protected:
    // Leaves the cycles and unregisters the port; the second call does nothing.
    void leave() {
        if (port_ == nullptr) {
            return;
        }
        client_->detach(this);
        if (client_->alive()) {
            jack_port_unregister(client_->handle(), port_);
        }
        port_ = nullptr;
    }

    std::shared_ptr<JackMidiClient> client_;
    jack_port_t* port_;
};

class JackInput final : public InputPort, public OwnPort {
  public:
    JackInput(std::shared_ptr<JackMidiClient> client, jack_port_t* port,
              TimedInputCallback callback, std::string description)
        : OwnPort(std::move(client), port), callback_(std::move(callback)),
          description_(std::move(description)) {}
    ~JackInput() override { leave(); }

    std::string description() const override { return description_; }
    void close() override { leave(); }

    void cycle(jack_nframes_t nframes, const CycleTime& time) override {
        void* buffer = jack_port_get_buffer(port_, nframes);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        if (count == 0) {
            return;
        }
        const CycleTime captured = time.earlier_by(capture_latency());
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 ||
                !wanted(event.buffer[0])) {
                continue;
            }
            try {
                callback_(std::span<const std::uint8_t>(event.buffer, event.size),
                          captured.at_frame(event.time));
            } catch (...) {
                // Nothing may escape into the server's thread.
            }
        }
    }

  private:
    // Frames between a message's capture and its frame here, as the server has worked it out
    // along the connections: a MIDI interface's driver delivers in a period what it captured in
    // the one before, and says so. Read in the cycle, where the server's library neither waits
    // nor allocates for it. Where several sources feed the port, the range runs from the
    // quickest path to the slowest; the kit's is a capture driver's, the slowest, while a
    // program connected beside it reports none: the largest is the kit's.
    jack_nframes_t capture_latency() const {
        jack_latency_range_t range{};
        jack_port_get_latency_range(port_, JackCaptureLatency, &range);
        return range.max;
    }

    TimedInputCallback callback_;
    std::string description_;
};

class JackOutput final : public OutputPort, public OwnPort {
  public:
    JackOutput(std::shared_ptr<JackMidiClient> client, jack_port_t* port, std::string description)
        : OwnPort(std::move(client), port), description_(std::move(description)) {}
    ~JackOutput() override {
        std::lock_guard lock(writer_);
        drain_and_leave();
    }

    std::string description() const override { return description_; }

    void send(const midi::Message& msg) override {
        const std::vector<std::uint8_t> bytes = msg.to_bytes();
        ShortMessage m;
        if (bytes.empty() || bytes.size() > m.bytes.size()) {
            throw PortError("not a short MIDI message: " + std::string(msg.type()));
        }
        m.size = static_cast<std::uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m.bytes.begin());
        std::lock_guard lock(writer_);
        if (port_ == nullptr) {
            throw PortError("MIDI port closed");
        }
        auto seen = client_->cycles();
        auto progress = Steady::now();
        while (!queue_.push(m)) {
            if (!client_->alive()) {
                throw PortError("JACK server shut down");
            }
            if (client_->cycles() != seen) {
                seen = client_->cycles();
                progress = Steady::now();
            } else if (Steady::now() - progress > STALLED_AFTER) {
                throw PortError("JACK server stopped taking MIDI messages");
            }
            std::this_thread::sleep_for(QUEUE_POLL);
        }
        sent_ = true;
    }

    void close() override {
        std::lock_guard lock(writer_);
        drain_and_leave();
    }

    void cycle(jack_nframes_t nframes, const CycleTime&) override {
        void* buffer = jack_port_get_buffer(port_, nframes);
        jack_midi_clear_buffer(buffer);
        // Frame 0 keeps the messages in the order they were sent. A full buffer keeps the rest
        // queued for the next cycle.
        while (const ShortMessage* m = queue_.front()) {
            jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, m->size);
            if (data == nullptr) {
                break;
            }
            std::memcpy(data, m->bytes.data(), m->size);
            queue_.pop();
        }
    }

  private:
    // What was sent goes out before the port goes: the queue empties, and the cycle that wrote
    // the last messages and the one after it complete, so their readers have had them.
    void drain_and_leave() {
        if (port_ == nullptr) {
            return;
        }
        const auto deadline = Steady::now() + DRAIN_LIMIT;
        auto waiting = [&] { return client_->alive() && Steady::now() < deadline; };
        if (sent_) {
            while (!queue_.empty() && waiting()) {
                std::this_thread::sleep_for(QUEUE_POLL);
            }
            const auto emptied = client_->cycles();
            while (client_->cycles() < emptied + 2 && waiting()) {
                std::this_thread::sleep_for(QUEUE_POLL);
            }
        }
        leave();
    }

    std::string description_;
    std::mutex writer_; // one send at a time: the queue has one producer
    MessageRing queue_{QUEUE_CAPACITY};
    bool sent_ = false;
};

} // namespace

JackMidiPorts::JackMidiPorts(std::shared_ptr<JackMidiClient> client) : client_(std::move(client)) {}

JackMidiPorts::~JackMidiPorts() = default;

std::unique_ptr<JackMidiPorts> JackMidiPorts::create(const std::string& client_name,
                                                     JackOrder* order) {
    quiet_midi_system_libraries();
    return std::unique_ptr<JackMidiPorts>(
        new JackMidiPorts(JackMidiClient::open(client_name, order)));
}

bool JackMidiPorts::available() const {
    return client_ != nullptr;
}

std::vector<std::string> JackMidiPorts::input_names() {
    return client_ ? client_->port_names(JackPortIsOutput) : std::vector<std::string>{};
}

std::vector<std::string> JackMidiPorts::output_names() {
    return client_ ? client_->port_names(JackPortIsInput) : std::vector<std::string>{};
}

std::unique_ptr<InputPort> JackMidiPorts::open_input(const std::string& name,
                                                     InputCallback callback) {
    return open_timed_input(name,
                            [callback = std::move(callback)](std::span<const std::uint8_t> bytes,
                                                             double) { callback(bytes); });
}

std::unique_ptr<InputPort> JackMidiPorts::open_timed_input(const std::string& name,
                                                           TimedInputCallback callback) {
    jack_port_t* own = own_port_for(client_.get(), name, JackPortIsOutput, "MIDI In");
    auto port = std::make_unique<JackInput>(client_, own, std::move(callback),
                                            "JACK MIDI In '" + name + "'");
    port->join();
    connect(client_->handle(), name, port->full_name());
    return port;
}

std::unique_ptr<OutputPort> JackMidiPorts::open_output(const std::string& name) {
    jack_port_t* own = own_port_for(client_.get(), name, JackPortIsInput, "MIDI Out");
    auto port = std::make_unique<JackOutput>(client_, own, "JACK MIDI Out '" + name + "'");
    port->join();
    connect(client_->handle(), port->full_name(), name);
    return port;
}

} // namespace tarvelo
