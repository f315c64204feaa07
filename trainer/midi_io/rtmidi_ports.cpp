#include "trainer/midi_io/rtmidi_ports.h"

#include <mutex>
#include <optional>
#include <utility>

#include <rtmidi/RtMidi.h>

#include "trainer/midi_io/port_names.h"
#include "trainer/midi_io/system_probe.h"

namespace tarvelo {

namespace {

// The platform's own MIDI system: the one place that knows which platform we are on.
RtMidi::Api native_api() {
#if defined(_WIN32)
    return RtMidi::WINDOWS_MM;
#elif defined(__APPLE__)
    return RtMidi::MACOSX_CORE;
#else
    return RtMidi::LINUX_ALSA;
#endif
}

bool compiled_in(RtMidi::Api api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api a : apis) {
        if (a == api) {
            return true;
        }
    }
    return false;
}

// Collects what RtMidi reports through its error callback. With a callback installed RtMidi
// neither prints nor throws, so every call is followed by a look at the sink. Input errors
// can be reported on the library's own thread, hence the lock.
class ErrorSink {
  public:
    static void record(RtMidiError::Type type, const std::string& text, void* user) {
        if (type == RtMidiError::DEBUG_WARNING) {
            return;
        }
        auto* self = static_cast<ErrorSink*>(user);
        std::lock_guard lock(self->mutex_);
        if (!self->text_) {
            self->text_ = text;
        }
    }
    std::optional<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(text_, std::nullopt);
    }

  private:
    std::mutex mutex_;
    std::optional<std::string> text_;
};

// Runs one RtMidi call and turns whatever went wrong into a PortError with the library's text.
template <class F> void guarded(ErrorSink& sink, F&& call) {
    try {
        call();
    } catch (const RtMidiError& e) {
        sink.take();
        throw PortError(e.getMessage());
    }
    if (auto text = sink.take()) {
        throw PortError(*text);
    }
}

// The port's name as the system lists it.
template <class Port> std::string system_name(Port& port, unsigned int index) {
    std::string name = port.getPortName(index);
#if defined(_WIN32)
    name = winmm_port_name(name, index);
#endif
    return name;
}

template <class Port> std::vector<std::string> list_names(Port& port, ErrorSink& sink) {
    std::vector<std::string> names;
    try {
        const unsigned int count = port.getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            std::string name = system_name(port, i);
            // A port that vanished between counting and naming comes back without a name.
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        }
    } catch (const RtMidiError&) {
        names.clear();
    }
    sink.take();
    return names;
}

template <class Port> unsigned int find_port(Port& port, ErrorSink& sink, const std::string& name) {
    unsigned int count = 0;
    guarded(sink, [&] { count = port.getPortCount(); });
    for (unsigned int i = 0; i < count; ++i) {
        std::string listed;
        guarded(sink, [&] { listed = system_name(port, i); });
        if (listed == name) {
            return i;
        }
    }
    throw PortError("MIDI port not found: " + name);
}

template <class Port>
std::unique_ptr<Port> make_port(RtMidi::Api api, const std::string& client, ErrorSink& sink) {
    std::unique_ptr<Port> port;
    try {
        port = std::make_unique<Port>(api, client);
    } catch (const RtMidiError& e) {
        throw PortError(e.getMessage());
    }
    port->setErrorCallback(&ErrorSink::record, &sink);
    return port;
}

class RtInput final : public InputPort {
  public:
    RtInput(std::unique_ptr<ErrorSink> sink, InputCallback callback, std::string description)
        : sink_(std::move(sink)), callback_(std::move(callback)),
          description_(std::move(description)) {}

    ~RtInput() override {
        try {
            if (port_) {
                port_->cancelCallback();
            }
            // Closing the client waits for the library's thread, so the callback below is not
            // in use any more when it goes.
            port_.reset();
        } catch (...) {
        }
    }

    void open(std::unique_ptr<RtMidiIn> port, unsigned int index) {
        port_ = std::move(port);
        guarded(*sink_, [&] {
            port_->setCallback(&RtInput::on_message, this);
            // Strokes are short messages; sysex and clock traffic would only be filtered later.
            port_->ignoreTypes(true, true, true);
            port_->openPort(index, "MIDI In");
        });
    }

    std::string description() const override { return description_; }

    void close() override {
        if (!port_) {
            return;
        }
        guarded(*sink_, [&] {
            port_->closePort();
            port_->cancelCallback();
        });
    }

  private:
    static void on_message(double, std::vector<unsigned char>* message, void* user) {
        if (message == nullptr || message->empty()) {
            return;
        }
        try {
            static_cast<RtInput*>(user)->callback_(
                std::span<const std::uint8_t>(message->data(), message->size()));
        } catch (...) {
            // Nothing may escape into the library's thread.
        }
    }

    std::unique_ptr<ErrorSink> sink_;
    InputCallback callback_;
    std::string description_;
    std::unique_ptr<RtMidiIn> port_; // declared last: goes first
};

class RtOutput final : public OutputPort {
  public:
    RtOutput(std::unique_ptr<ErrorSink> sink, std::unique_ptr<RtMidiOut> port,
             std::string description)
        : sink_(std::move(sink)), port_(std::move(port)), description_(std::move(description)) {}

    ~RtOutput() override {
        try {
            port_.reset();
        } catch (...) {
        }
    }

    std::string description() const override { return description_; }

    void send(const midi::Message& msg) override {
        const std::vector<std::uint8_t> bytes = msg.to_bytes();
        if (bytes.empty()) {
            throw PortError("not a short MIDI message: " + std::string(msg.type()));
        }
        guarded(*sink_, [&] { port_->sendMessage(bytes.data(), bytes.size()); });
    }

    void close() override {
        guarded(*sink_, [&] { port_->closePort(); });
    }

  private:
    std::unique_ptr<ErrorSink> sink_;
    std::unique_ptr<RtMidiOut> port_;
    std::string description_;
};

} // namespace

struct RtMidiPorts::Impl {
    std::optional<RtMidi::Api> api;
    std::string client;
    // One lister per direction, kept for the whole run: the ports are listed again and again.
    ErrorSink in_sink;
    ErrorSink out_sink;
    std::unique_ptr<RtMidiIn> in_lister;
    std::unique_ptr<RtMidiOut> out_lister;

    // Whether the system opens and answers; a JACK client without a server only complains.
    bool try_api(RtMidi::Api candidate) {
        if (!compiled_in(candidate) || !midi_system_answers(candidate, client + " probe")) {
            return false;
        }
        try {
            // Input first: where the system does not answer, RtMidi's JACK output would leak
            // its buffers, so it is only made once the input side has worked.
            auto in = make_port<RtMidiIn>(candidate, client + " list in", in_sink);
            if (in->getCurrentApi() != candidate) {
                return false;
            }
            in->getPortCount();
            if (in_sink.take()) {
                return false;
            }
            auto out = make_port<RtMidiOut>(candidate, client + " list out", out_sink);
            if (out->getCurrentApi() != candidate) {
                return false;
            }
            out->getPortCount();
            if (out_sink.take()) {
                return false;
            }
            in_lister = std::move(in);
            out_lister = std::move(out);
            api = candidate;
            return true;
        } catch (const std::exception&) {
            in_sink.take();
            out_sink.take();
            return false;
        }
    }

    std::string display_name() const { return api ? RtMidi::getApiDisplayName(*api) : ""; }
};

RtMidiPorts::RtMidiPorts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RtMidiPorts::~RtMidiPorts() = default;

std::unique_ptr<RtMidiPorts> RtMidiPorts::create(MidiSystem system,
                                                 const std::string& client_name) {
    quiet_midi_system_libraries();
    auto impl = std::make_unique<Impl>();
    impl->client = client_name;
    std::vector<RtMidi::Api> candidates;
    if (system != MidiSystem::jack) {
        candidates.push_back(native_api());
    }
    if (system != MidiSystem::native) {
        candidates.push_back(RtMidi::UNIX_JACK);
    }
    for (RtMidi::Api api : candidates) {
        if (impl->try_api(api)) {
            break;
        }
    }
    return std::unique_ptr<RtMidiPorts>(new RtMidiPorts(std::move(impl)));
}

bool RtMidiPorts::available() const {
    return impl_->api.has_value();
}

std::string RtMidiPorts::system_name() const {
    return impl_->api ? RtMidi::getApiName(*impl_->api) : "";
}

std::vector<std::string> RtMidiPorts::input_names() {
    if (!available()) {
        return {};
    }
    return list_names(*impl_->in_lister, impl_->in_sink);
}

std::vector<std::string> RtMidiPorts::output_names() {
    if (!available()) {
        return {};
    }
    return list_names(*impl_->out_lister, impl_->out_sink);
}

std::unique_ptr<InputPort> RtMidiPorts::open_input(const std::string& name,
                                                   InputCallback callback) {
    if (!available()) {
        throw PortError("MIDI support unavailable");
    }
    auto sink = std::make_unique<ErrorSink>();
    auto rt = make_port<RtMidiIn>(*impl_->api, impl_->client + " In", *sink);
    const unsigned int index = find_port(*rt, *sink, name);
    auto port = std::make_unique<RtInput>(std::move(sink), std::move(callback),
                                          impl_->display_name() + " MIDI In '" + name + "'");
    port->open(std::move(rt), index);
    return port;
}

std::unique_ptr<OutputPort> RtMidiPorts::open_output(const std::string& name) {
    if (!available()) {
        throw PortError("MIDI support unavailable");
    }
    auto sink = std::make_unique<ErrorSink>();
    auto rt = make_port<RtMidiOut>(*impl_->api, impl_->client + " Out", *sink);
    const unsigned int index = find_port(*rt, *sink, name);
    guarded(*sink, [&] { rt->openPort(index, "MIDI Out"); });
    return std::make_unique<RtOutput>(std::move(sink), std::move(rt),
                                      impl_->display_name() + " MIDI Out '" + name + "'");
}

} // namespace tarvelo
