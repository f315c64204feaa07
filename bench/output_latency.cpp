// How late the song reaches the synthesizer, measured through a running JACK server. Four
// senders play the same dense song side by side, each into a receiving port of its own:
//   jack       the trainer's output path over JACK: the output scheduler's thread over the
//              program's own JACK ports;
//   scheduler  the same scheduler over RtMidi's JACK ports;
//   tick       the same router driven from a 16 ms frame loop, as songs were sent before;
//   plain      a bare thread that sleeps until each event and sends it on its own RtMidi port.
// Each receiver stamps arrivals on the steady clock; lateness is arrival minus due time.
// Run it through scripts/measure-output-latency.sh, which starts the JACK server. With
// --realtime, the scheduler's thread asks for a real-time priority as the trainer's does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rtmidi/RtMidi.h>

#ifdef TARVELO_HAVE_AUDIO
#include "trainer/audio/device/realtime_priority.h"
#endif
#include "trainer/base/clock.h"
#include "trainer/midi_io/jack_midi_ports.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/rtmidi_ports.h"

namespace tarvelo {
namespace {

constexpr double SONG_SECONDS = 24.0;
constexpr double LEAD_IN = 1.0; // seconds between the start and chart time 0

// Sixteenth-note hi-hats at 120 BPM with kick and snare on the beats, a bass line in eighths
// and a chord change every bar: about 17 messages a second.
std::vector<TimedMessage> dense_song() {
    std::vector<TimedMessage> song;
    const double sixteenth = 0.125;
    for (int step = 0; step * sixteenth < SONG_SECONDS; ++step) {
        const double t = 0.01 + step * sixteenth; // just after 0.0 s: every event is due later
        song.push_back({t, midi::Message::note_on(9, 42, 70 + step % 4 * 10), 1});
        if (step % 4 == 0) {
            song.push_back({t, midi::Message::note_on(9, step % 8 == 0 ? 36 : 38, 110), 1});
        }
        if (step % 2 == 0) {
            song.push_back({t, midi::Message::note_on(1, 36 + step % 12, 90), 2});
            song.push_back({t + 0.1, midi::Message::note_off(1, 36 + step % 12, 0), 2});
        }
        if (step % 16 == 0) {
            song.push_back({t, midi::Message::control_change(0, 1, step % 128), 0});
            for (int n : {60, 64, 67}) {
                song.push_back({t, midi::Message::note_on(0, n + step % 5, 80), 0});
            }
        }
    }
    std::stable_sort(song.begin(), song.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.t < b.t; });
    return song;
}

double steady_now() {
    return SteadyClock().now();
}

// A receiving port that stamps every arrival.
class Receiver {
  public:
    explicit Receiver(const std::string& name) : in_(RtMidi::UNIX_JACK, "latency-" + name) {
        in_.openVirtualPort(name);
        in_.setCallback(&Receiver::arrived, this);
    }
    // The messages and their arrival times, in arrival order.
    std::pair<std::vector<std::vector<unsigned char>>, std::vector<double>> received() {
        std::lock_guard lock(mutex_);
        return {messages_, arrivals_};
    }

  private:
    static void arrived(double, std::vector<unsigned char>* msg, void* self) {
        auto* r = static_cast<Receiver*>(self);
        const double now = steady_now();
        std::lock_guard lock(r->mutex_);
        r->arrivals_.push_back(now);
        r->messages_.push_back(*msg);
    }
    RtMidiIn in_;
    std::mutex mutex_;
    std::vector<double> arrivals_;
    std::vector<std::vector<unsigned char>> messages_;
};

std::string listed_name(MidiPorts& ports, const std::string& part) {
    for (const std::string& name : ports.output_names()) {
        if (name.find(part) != std::string::npos) {
            return name;
        }
    }
    return {};
}

// Lateness of each received message against the due time of the song event it is: the
// messages arrive in song order, so a song event without its message was lost on the way.
void report(const char* who, const std::vector<TimedMessage>& song, const std::vector<double>& due,
            Receiver& receiver) {
    const auto [messages, arrivals] = receiver.received();
    std::vector<double> late;
    std::size_t k = 0;
    for (std::size_t i = 0; i < song.size() && k < messages.size(); ++i) {
        const auto bytes = song[i].msg.to_bytes();
        if (std::equal(bytes.begin(), bytes.end(), messages[k].begin(), messages[k].end())) {
            late.push_back((arrivals[k] - due[i]) * 1000.0);
            ++k;
        }
    }
    if (late.empty()) {
        std::printf("%-10s received nothing\n", who);
        return;
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double q) { return late[static_cast<std::size_t>(q * (late.size() - 1))]; };
    std::printf(
        "%-10s %5zu msgs (%zu lost)  p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms  min %6.2f ms\n", who,
        late.size(), song.size() - late.size(), at(0.5), at(0.99), late.back(), late.front());
}

int run(bool realtime) {
    const std::vector<TimedMessage> song = dense_song();
    const SongMessages song_list(song);
    Receiver by_jack("Receiver Jack");
    Receiver by_scheduler("Receiver Scheduler");
    Receiver by_tick("Receiver Tick");
    Receiver by_plain("Receiver Plain");
    std::unique_ptr<RtMidiPorts> ports = RtMidiPorts::create(MidiSystem::jack, "latency-trainer");
    if (!ports->available()) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    std::unique_ptr<JackMidiPorts> own_ports = JackMidiPorts::create("latency-jack");
    auto jack_port = own_ports->open_output(listed_name(*own_ports, "Receiver Jack"));
    auto scheduler_port = ports->open_output(listed_name(*ports, "Receiver Scheduler"));
    auto tick_port = ports->open_output(listed_name(*ports, "Receiver Tick"));
    // The plain sender's own client and port, connected to its receiver.
    RtMidiOut plain_out(RtMidi::UNIX_JACK, "latency-plain");
    for (unsigned i = 0; i < plain_out.getPortCount(); ++i) {
        if (plain_out.getPortName(i).find("Receiver Plain") != std::string::npos) {
            plain_out.openPort(i, "plain out");
        }
    }
    if (!plain_out.isPortOpen()) {
        std::fprintf(stderr, "the plain sender found no receiver\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    SteadyClock clock;
    const double start = clock.now() + LEAD_IN;
    std::vector<double> due;
    for (const TimedMessage& e : song) {
        due.push_back(start + e.t);
    }
    RouteFilters all;
    all.mode = PlayMode::all_instruments;
    const OutputRole& audio = output_role(PortRole::audio_out);

    std::function<void()> on_thread_start;
#ifdef TARVELO_HAVE_AUDIO
    RealtimePriority rt([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    if (realtime) {
        on_thread_start = rt.hook("output scheduler", SCHEDULER_THREAD_PRIORITY);
    }
#else
    if (realtime) {
        std::fprintf(stderr, "--realtime needs the build's audio part (TARVELO_AUDIO)\n");
        return 1;
    }
#endif
    // The output scheduler sends the song to one port from its own thread.
    auto start_scheduler = [&](OutputScheduler& scheduler, OutputPort* port) {
        auto held = scheduler.hold();
        scheduler.router().restart();
        scheduler.set_plan(OutputPlan{&song_list,
                                      PlayTiming{start, 1.0, 0.0},
                                      all,
                                      {destination(audio, *port)},
                                      std::nullopt,
                                      {}},
                           held);
    };
    OutputScheduler scheduler(clock, OutputScheduler::Mode::own_thread, on_thread_start);
    start_scheduler(scheduler, scheduler_port.get());
    OutputScheduler jack_scheduler(clock, OutputScheduler::Mode::own_thread, on_thread_start);
    start_scheduler(jack_scheduler, jack_port.get());

    std::atomic<bool> done{false};
    std::thread tick([&] {
        OutputRouter router;
        router.restart();
        const PlayTiming timing{start, 1.0, 0.0};
        const OutputDestination to[] = {destination(audio, *tick_port)};
        while (!done) {
            router.route(song_list, timing.position(clock.now()), all, to);
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // after the tick's work
        }
    });
    std::thread plain([&] {
        for (std::size_t i = 0; i < song.size(); ++i) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(due[i]))));
            const auto bytes = song[i].msg.to_bytes();
            plain_out.sendMessage(bytes.data(), bytes.size());
        }
    });
    plain.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    done = true;
    tick.join();
    scheduler.shut_down();
    jack_scheduler.shut_down();

    std::printf("%zu messages over %.0f s\n", song.size(), SONG_SECONDS);
    report("jack", song, due, by_jack);
    report("scheduler", song, due, by_scheduler);
    report("tick", song, due, by_tick);
    report("plain", song, due, by_plain);
    return 0;
}

} // namespace
} // namespace tarvelo

int main(int argc, char** argv) {
    return tarvelo::run(argc > 1 && std::string(argv[1]) == "--realtime");
}
