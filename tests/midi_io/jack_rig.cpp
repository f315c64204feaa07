#include "tests/midi_io/jack_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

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

JackServer::JackServer() : name_(unique_server_name("jack")) {
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    std::string exe = jackd_path();
    // A long period (about 43 ms) keeps the server calm on a busy machine: a client that misses
    // a cycle loses the MIDI events of that cycle.
    std::vector<std::string> args = {exe,  "--no-realtime", "-n", name_, "-d", "dummy",
                                     "-r", "48000",         "-p", "2048"};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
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
        return;
    }
    // Ready once a client can connect; the ports themselves settle the question the way the
    // trainer does.
    const double deadline = steady_seconds() + 5.0;
    while (steady_seconds() < deadline) {
        sleep_s(0.05);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (RtMidiPorts::create(MidiSystem::jack, "probe")->available()) {
            ready_ = true;
            return;
        }
    }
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

std::string point_jack_at_nowhere() {
    std::string name = unique_server_name("none");
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    return name;
}

ReceivingDevice::ReceivingDevice(const std::string& client, const std::string& port)
    : port_(std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, client)) {
    port_->setErrorCallback(&quiet, nullptr);
    port_->ignoreTypes(false, false, false);
    port_->setCallback(&ReceivingDevice::on_message, this);
    port_->openVirtualPort(port);
}

ReceivingDevice::~ReceivingDevice() {
    unplug();
}

void ReceivingDevice::on_message(double, std::vector<unsigned char>* msg, void* user) {
    auto* self = static_cast<ReceivingDevice*>(user);
    std::lock_guard lock(self->mutex_);
    self->received_.push_back(
        {std::vector<std::uint8_t>(msg->begin(), msg->end()), steady_seconds()});
}

std::vector<Received> ReceivingDevice::wait_for(std::size_t n, double timeout_s) {
    const double deadline = steady_seconds() + timeout_s;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (received_.size() >= n || steady_seconds() > deadline) {
                return received_;
            }
        }
        sleep_s(0.002);
    }
}

std::vector<Received> ReceivingDevice::settle(double quiet_s) {
    sleep_s(quiet_s);
    std::lock_guard lock(mutex_);
    return received_;
}

void ReceivingDevice::clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

void ReceivingDevice::unplug() {
    if (port_) {
        port_->cancelCallback();
        port_.reset();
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

App& JackTrainer::start(const std::string& settings) {
    std::ofstream(dir.path() / "Tarvelo.json", std::ios::binary) << settings;
    ports = RtMidiPorts::create(MidiSystem::jack);
    app = std::make_unique<App>(AppEnv{dir.dirs(), clock, scheduler, *ports, host, &output});
    return *app;
}

App& JackTrainer::start_on_time(const std::string& settings) {
    std::ofstream(dir.path() / "Tarvelo.json", std::ios::binary) << settings;
    ports = RtMidiPorts::create(MidiSystem::jack);
    app = std::make_unique<App>(AppEnv{dir.dirs(), steady, scheduler, *ports, host});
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
