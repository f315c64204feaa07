#include "tests/midi_io/jack_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>

#include "trainer/midi_io/jack_cycle_time.h"

namespace tarvelo::testing {

namespace {

void quiet(RtMidiError::Type, const std::string&, void*) {}

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string unique_server_name(const char* what) {
    static std::atomic<int> counter{0};
    std::ostringstream name;
    name << "tarvelo-" << what << "-" << ::getpid() << "-" << counter++;
    return name.str();
}

} // namespace

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Full path of jackd on the PATH, or "".
std::string jackd_path() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir) / "jackd";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

} // namespace

bool JackServer::installed() {
    return !jackd_path().empty();
}

JackServer::JackServer(int period_frames) : name_(unique_server_name("jack")) {
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    std::string exe = jackd_path();
    std::vector<std::string> args = {exe,  "--no-realtime",
                                     "-n", name_,
                                     "-d", "dummy",
                                     "-r", "48000",
                                     "-p", std::to_string(period_frames)};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // JACK runs at most eight servers on a machine; where the tests running beside this one
    // hold them all, jackd gives up at once, and a later try gets a place.
    const double give_up = steady_seconds() + 120.0;
    for (int attempt = 0; steady_seconds() < give_up; ++attempt) {
        if (attempt > 0) {
            sleep_s(0.2 + 0.05 * (attempt % 7));
        }
        switch (spawn(argv)) {
        case Start::ready:
            ready_ = true;
            return;
        case Start::failed:
            return;
        case Start::exited:
            break;
        }
    }
}

JackServer::Start JackServer::spawn(std::vector<char*>& argv) {
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server goes with the test process, also when a test aborts half-way.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid_ < 0) {
        return Start::failed;
    }
    // Ready once a client can connect; the ports themselves settle the question the way the
    // trainer does.
    const double deadline = steady_seconds() + 5.0;
    while (steady_seconds() < deadline) {
        sleep_s(0.05);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return Start::exited;
        }
        if (RtMidiPorts::create(MidiSystem::jack, "probe")->available()) {
            return Start::ready;
        }
    }
    return Start::failed;
}

JackServer::~JackServer() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const double deadline = steady_seconds() + 3.0;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (steady_seconds() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        sleep_s(0.02);
    }
}

void JackServer::pause() {
    if (pid_ > 0) {
        ::kill(pid_, SIGSTOP);
    }
}

void JackServer::resume() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
    }
}

XrunCounter::XrunCounter() {
    jack_client_t* client = jack_client_open("xruns", JackNoStartServer, nullptr);
    if (client != nullptr) {
        jack_set_xrun_callback(client, &XrunCounter::on_xrun, this);
        jack_activate(client);
    }
    client_ = client;
}

XrunCounter::~XrunCounter() {
    if (client_ != nullptr) {
        jack_client_close(static_cast<jack_client_t*>(client_));
    }
}

int XrunCounter::on_xrun(void* self) {
    ++static_cast<XrunCounter*>(self)->count_;
    return 0;
}

std::string point_jack_at_nowhere() {
    std::string name = unique_server_name("none");
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    return name;
}

ReceivingDevice::ReceivingDevice(const std::string& client, const std::string& port)
    : slots_(std::make_unique<Slot[]>(CAPACITY)) {
    jack_client_t* c = jack_client_open(client.c_str(), JackNoStartServer, nullptr);
    if (c == nullptr) {
        return;
    }
    client_ = c;
    port_ = jack_port_register(c, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(c, &ReceivingDevice::on_cycle, this);
    jack_activate(c);
}

ReceivingDevice::~ReceivingDevice() {
    unplug();
}

int ReceivingDevice::on_cycle(std::uint32_t nframes, void* self) {
    auto* d = static_cast<ReceivingDevice*>(self);
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(d->port_), nframes);
    const double now = steady_seconds();
    std::size_t n = d->count_.load(std::memory_order_relaxed);
    const std::uint32_t events = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < events && n < CAPACITY; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) {
            continue;
        }
        Slot& slot = d->slots_[n++];
        slot.size = static_cast<std::uint8_t>(std::min<std::size_t>(event.size, 3));
        std::copy(event.buffer, event.buffer + slot.size, slot.bytes);
        slot.at = now;
    }
    d->count_.store(n, std::memory_order_release);
    return 0;
}

std::vector<Received> ReceivingDevice::received() const {
    const std::size_t n = count_.load(std::memory_order_acquire);
    std::vector<Received> out;
    for (std::size_t i = from_; i < n; ++i) {
        const Slot& slot = slots_[i];
        out.push_back({std::vector<std::uint8_t>(slot.bytes, slot.bytes + slot.size), slot.at});
    }
    return out;
}

std::vector<Received> ReceivingDevice::wait_for(std::size_t n, double timeout_s) {
    const double deadline = steady_seconds() + timeout_s;
    while (count_.load() - from_ < n && steady_seconds() <= deadline) {
        sleep_s(0.002);
    }
    return received();
}

std::vector<Received> ReceivingDevice::settle(double quiet_s) {
    sleep_s(quiet_s);
    return received();
}

void ReceivingDevice::clear() {
    from_ = count_.load();
}

void ReceivingDevice::unplug() {
    if (client_ != nullptr) {
        jack_client_close(static_cast<jack_client_t*>(client_));
        client_ = nullptr;
    }
}

SendingDevice::SendingDevice(const std::string& client, const std::string& port)
    : port_(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client)) {
    port_->setErrorCallback(&quiet, nullptr);
    port_->openVirtualPort(port);
}

SendingDevice::~SendingDevice() = default;

void SendingDevice::send(const std::vector<std::uint8_t>& bytes) {
    port_->sendMessage(bytes.data(), bytes.size());
}

FramedKit::FramedKit(const std::string& client, const std::string& port, bool captures)
    : captures_(captures) {
    auto* c = jack_client_open(client.c_str(), JackNoStartServer, nullptr);
    client_ = c;
    if (c == nullptr) {
        return;
    }
    port_ = jack_port_register(c, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(c, &FramedKit::on_cycle, this);
    if (captures) {
        jack_set_latency_callback(c, &FramedKit::on_latency, this);
    }
    jack_activate(c);
}

void FramedKit::on_latency(jack_latency_callback_mode_t mode, void* self) {
    auto* k = static_cast<FramedKit*>(self);
    if (mode != JackCaptureLatency) {
        return;
    }
    const jack_nframes_t period = jack_get_buffer_size(static_cast<jack_client_t*>(k->client_));
    jack_latency_range_t range{period, period};
    jack_port_set_latency_range(static_cast<jack_port_t*>(k->port_), JackCaptureLatency, &range);
}

FramedKit::~FramedKit() {
    if (client_ != nullptr) {
        jack_client_close(static_cast<jack_client_t*>(client_));
    }
}

void FramedKit::play(std::vector<Timed> messages) {
    armed_.store(false);
    // The cycle reads the messages only while armed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    messages_ = std::move(messages);
    next_.store(0);
    armed_.store(true);
}

bool FramedKit::wait_played(double timeout_s) {
    const double deadline = steady_seconds() + timeout_s;
    while (next_.load() < messages_.size() && steady_seconds() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return next_.load() >= messages_.size();
}

int FramedKit::on_cycle(std::uint32_t nframes, void* self) {
    auto* k = static_cast<FramedKit*>(self);
    auto* client = static_cast<jack_client_t*>(k->client_);
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(k->port_), nframes);
    jack_midi_clear_buffer(buffer);
    // Where the server's timer does not run, the frames have no time: nothing goes out. The
    // period's start on the steady clock is taken as the trainer's own JACK client takes it.
    const auto cycle = jack_cycle_time(client, nframes);
    if (!k->armed_.load() || !cycle) {
        return 0;
    }
    // Behind a capture driver a message is delivered in the period after the one it was
    // captured in, at the same frame.
    const double start = cycle->start - (k->captures_ ? nframes * cycle->frame : 0.0);
    const double frame = cycle->frame;
    std::size_t i = k->next_.load();
    for (; i < k->messages_.size(); ++i) {
        const Timed& m = k->messages_[i];
        const double offset = std::round((m.at - start) / frame);
        if (offset >= nframes) {
            break;
        }
        jack_midi_event_write(buffer, offset > 0 ? static_cast<jack_nframes_t>(offset) : 0,
                              m.bytes.data(), m.bytes.size());
    }
    k->next_.store(i);
    return 0;
}

App& JackTrainer::start(const std::string& settings) {
    std::ofstream(dir.path() / "Tarvelo.json", std::ios::binary) << settings;
    ports = JackMidiPorts::create();
    app = std::make_unique<App>(AppEnv{dir.dirs(), clock, scheduler, *ports, host, &output});
    return *app;
}

App& JackTrainer::start_on_time(const std::string& settings) {
    std::ofstream(dir.path() / "Tarvelo.json", std::ios::binary) << settings;
    ports = JackMidiPorts::create();
    app =
        std::make_unique<App>(AppEnv{dir.dirs(), steady, scheduler, *ports, host, nullptr, &store});
    return *app;
}

void JackTrainer::put_song(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(dir.dirs().mid_dir);
    std::ofstream out(dir.dirs().mid_dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void JackTrainer::tick_and_pump() {
    EXPECT_TRUE(scheduler.run_next_of(16)) << "no frame tick pending";
    output.pump();
}

std::string name_containing(const std::vector<std::string>& names, const std::string& part) {
    for (const auto& n : names) {
        if (n.find(part) != std::string::npos) {
            return n;
        }
    }
    return "";
}

std::vector<std::vector<std::uint8_t>> bytes_of(const std::vector<Received>& received) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& r : received) {
        out.push_back(r.bytes);
    }
    return out;
}

} // namespace tarvelo::testing
