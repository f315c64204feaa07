// What arrives of a burst of MIDI messages, sent as fast as the port takes them, through a
// running JACK server: through RtMidi's JACK output and through the program's own JACK ports,
// each into a receiving port whose cycle only notes what arrives (so that the receiver is never
// the one that is late). A JACK cycle's MIDI buffer holds about 2,700 short messages; the trainer
// sends such bursts when Sound is switched on or the position jumps deep into a dense song.
// Run it through scripts/measure-output-latency.sh, which starts the JACK server.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "trainer/midi_io/jack_midi_ports.h"
#include "trainer/midi_io/rtmidi_ports.h"

namespace tarvelo {
namespace {

constexpr int BURSTS[] = {1000, 3000, 10000, 30000};

// Message k of a burst: a controller message whose channel, number and value spell k.
midi::Message numbered(int k) {
    return midi::Message::control_change(k >> 14 & 0x0F, k >> 7 & 0x7F, k & 0x7F);
}

// Counts what arrives and whether it arrives in order, without allocating in the cycle.
class Counter {
  public:
    explicit Counter(const std::string& name)
        : client_(jack_client_open(("burst-" + name).c_str(), JackNoStartServer, nullptr)) {
        if (client_ == nullptr) {
            return;
        }
        port_ =
            jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &Counter::cycle, this);
        jack_activate(client_);
    }
    ~Counter() {
        if (client_ != nullptr) {
            jack_client_close(client_);
        }
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    bool ready() const { return port_ != nullptr; }
    void reset() {
        received_ = 0;
        next_ = 0;
        out_of_order_ = 0;
    }
    int received() const { return received_.load(); }
    int out_of_order() const { return out_of_order_.load(); }

  private:
    static int cycle(jack_nframes_t nframes, void* self) {
        auto* c = static_cast<Counter*>(self);
        void* buffer = jack_port_get_buffer(c->port_, nframes);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) {
                continue;
            }
            const int k = (e.buffer[0] & 0x0F) << 14 | e.buffer[1] << 7 | e.buffer[2];
            if (k != c->next_) {
                ++c->out_of_order_;
            }
            c->next_ = k + 1;
            ++c->received_;
        }
        return 0;
    }
    jack_client_t* client_;
    jack_port_t* port_ = nullptr;
    std::atomic<int> received_{0};
    std::atomic<int> out_of_order_{0};
    int next_ = 0; // the cycle's own
};

std::string listed_name(MidiPorts& ports, const std::string& part) {
    for (const std::string& name : ports.output_names()) {
        if (name.find(part) != std::string::npos) {
            return name;
        }
    }
    return {};
}

void measure(const char* who, MidiPorts& ports, Counter& counter, const std::string& part) {
    auto port = ports.open_output(listed_name(ports, part));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int n : BURSTS) {
        counter.reset();
        int refused = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k) {
            try {
                port->send(numbered(k));
            } catch (const PortError&) {
                ++refused;
            }
        }
        const double sending_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::printf("%-7s burst %6d: sent in %8.2f ms, received %6d, lost %6d, refused %d, "
                    "out of order %d\n",
                    who, n, sending_ms, counter.received(), n - refused - counter.received(),
                    refused, counter.out_of_order());
    }
}

int run() {
    Counter by_rtmidi("rtmidi in");
    Counter by_jack("jack in");
    if (!by_rtmidi.ready() || !by_jack.ready()) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    std::unique_ptr<RtMidiPorts> rtmidi = RtMidiPorts::create(MidiSystem::jack, "burst-trainer");
    std::unique_ptr<JackMidiPorts> own = JackMidiPorts::create("burst-trainer-jack");
    measure("rtmidi", *rtmidi, by_rtmidi, "rtmidi in");
    measure("jack", *own, by_jack, "jack in");
    return 0;
}

} // namespace
} // namespace tarvelo

int main() {
    return tarvelo::run();
}
