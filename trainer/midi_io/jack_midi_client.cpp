#include "trainer/midi_io/jack_midi_client.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <jack/midiport.h>

namespace tarvelo {

namespace {

constexpr auto DETACH_POLL = std::chrono::microseconds(200);

bool is_midi(const jack_port_t* port) {
    const char* type = jack_port_type(port);
    return type != nullptr && std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0;
}

} // namespace

std::shared_ptr<JackMidiClient> JackMidiClient::open(const std::string& name, JackOrder* order) {
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) {
        return nullptr;
    }
    std::shared_ptr<JackMidiClient> self(new JackMidiClient(client, order));
    jack_set_process_callback(client, &JackMidiClient::process, self.get());
    jack_on_shutdown(client, &JackMidiClient::shut_down, self.get());
    if (order != nullptr) {
        self->order_port_ =
            jack_port_register(client, "order", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    }
    if (jack_activate(client) != 0) {
        return nullptr;
    }
    if (self->order_port_ != nullptr) {
        const std::string own = jack_port_name(self->order_port_);
        if (const auto then = order->offer_first(own)) {
            jack_connect(client, own.c_str(), then->c_str());
        }
    }
    return self;
}

JackMidiClient::JackMidiClient(jack_client_t* client, JackOrder* order)
    : client_(client), order_(order) {}

JackMidiClient::~JackMidiClient() {
    if (order_port_ != nullptr) {
        order_->withdraw_first();
    }
    // Closing waits for the cycle thread to end.
    jack_client_close(client_);
}

std::vector<std::string> JackMidiClient::port_names(unsigned long flags) const {
    std::vector<std::string> names;
    if (!alive()) {
        return names;
    }
    const char** listed = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (listed == nullptr) {
        return names;
    }
    for (const char** n = listed; *n != nullptr; ++n) {
        // The program's own ports are no choice for it.
        const jack_port_t* port = jack_port_by_name(client_, *n);
        if (port != nullptr && !is_mine(*n, port)) {
            names.emplace_back(*n);
        }
    }
    jack_free(static_cast<void*>(listed));
    return names;
}

jack_port_t* JackMidiClient::other_port(const std::string& name, unsigned long flags) const {
    if (!alive()) {
        return nullptr;
    }
    jack_port_t* port = jack_port_by_name(client_, name.c_str());
    if (port == nullptr || !is_midi(port) || is_mine(name.c_str(), port) ||
        (static_cast<unsigned long>(jack_port_flags(port)) & flags) != flags) {
        return nullptr;
    }
    return port;
}

jack_port_t* JackMidiClient::register_port(const std::string& base, unsigned long flags) {
    if (!alive()) {
        return nullptr;
    }
    for (int k = 1; k <= static_cast<int>(MAX_ENDPOINTS) + 1; ++k) {
        const std::string name = k == 1 ? base : base + " " + std::to_string(k);
        if (jack_port_t* port =
                jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0)) {
            return port;
        }
    }
    return nullptr;
}

bool JackMidiClient::attach(JackEndpoint* endpoint) {
    std::lock_guard lock(edits_);
    for (auto& slot : endpoints_) {
        if (slot.load() == nullptr) {
            slot.store(endpoint);
            return true;
        }
    }
    return false;
}

void JackMidiClient::detach(JackEndpoint* endpoint) {
    std::lock_guard lock(edits_);
    for (auto& slot : endpoints_) {
        if (slot.load() == endpoint) {
            slot.store(nullptr);
        }
    }
    // A cycle under way may still hold the endpoint; the next one cannot see it. The order of
    // the stores and loads on both sides is sequentially consistent, which makes this true.
    while (in_cycle_.load() && alive()) {
        std::this_thread::sleep_for(DETACH_POLL);
    }
}

// The program's own ports: this client's and the synthesizer's port that runs after it.
bool JackMidiClient::is_mine(const char* name, const jack_port_t* port) const {
    return jack_port_is_mine(client_, port) != 0 || (order_ != nullptr && order_->is_own(name));
}

int JackMidiClient::process(jack_nframes_t nframes, void* self) {
    auto* c = static_cast<JackMidiClient*>(self);
    if (c->order_port_ != nullptr) {
        // Nothing goes out on the port that only orders the clients.
        jack_midi_clear_buffer(jack_port_get_buffer(c->order_port_, nframes));
    }
    c->in_cycle_.store(true);
    const CycleTime time = c->cycle_time(nframes);
    for (auto& slot : c->endpoints_) {
        if (JackEndpoint* e = slot.load()) {
            e->cycle(nframes, time);
        }
    }
    c->in_cycle_.store(false);
    ++c->cycles_;
    return 0;
}

void JackMidiClient::shut_down(void* self) {
    static_cast<JackMidiClient*>(self)->alive_.store(false);
}

CycleTime JackMidiClient::cycle_time(jack_nframes_t nframes) const {
    if (const auto time = jack_cycle_time(client_, nframes)) {
        return *time;
    }
    // Without the server's timer the period is taken to begin now.
    const jack_nframes_t rate = jack_get_sample_rate(client_);
    return {SteadyClock().now(), rate > 0 ? 1.0 / rate : 0.0};
}

} // namespace tarvelo
