// When the built-in synthesizer's notes are heard, measured from its own audio output through a
// running JACK server (scripts/measure-synth-timing.sh starts it):
//   song  sixteenths of the wood block at 120 BPM go through the output scheduler into
//         "Tarvelo Synth"; each onset's deviation from its note's time, after the constant
//         latency;
//   kit   a virtual drum kit behind a capture driver strikes into the trainer's MIDI In over the
//         program's own JACK client, which plays each stroke on the synthesizer as it comes;
//         stroke to onset;
//   metronome  the metronome's clicks, eighths at a Tempo % of 70 over a tempo map that
//         changes, with "Click only" so the song is hushed, go through the output scheduler
//         into "Tarvelo Synth"; each click's onset against its beat on the grid.
// A recording JACK client stamps every frame of the synthesizer's output with JACK's frame
// counter and the period's clock reading; onsets are found in what it recorded.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/midi/gm_drums.h"
#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/device/realtime_priority.h"
#include "trainer/audio/synth/soundfont_finder.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/base/clock.h"
#include "trainer/midi_io/jack_midi_ports.h"
#include "trainer/midi_io/jack_order.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/port_names.h"
#include "trainer/midi_io/stroke_sources.h"
#include "trainer/playback/click_track.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {
namespace {

constexpr int WOOD_BLOCK = 76;
constexpr double SONG_SECONDS = 24.0;
constexpr double SIXTEENTH = 0.125; // at 120 BPM
constexpr double MAX_SECONDS = 40.0;
constexpr double ONSET_SHARE = 0.25; // of the loudest frame: where a note is heard
constexpr double REFRACTORY = 0.06;  // seconds after an onset in which no other begins

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// The period's start on the trainer's clock, as the synthesizer's output takes it.
double cycle_clock(jack_client_t* client, jack_nframes_t* frame) {
    jack_time_t usecs = 0;
    jack_time_t next = 0;
    float period = 0.0f;
    jack_get_cycle_times(client, frame, &usecs, &next, &period);
    const double steady_now = SteadyClock().now();
    return std::min(usecs / 1e6 + (steady_now - jack_get_time() / 1e6), steady_now);
}

// Records the synthesizer's left channel with each period's first frame and clock reading.
class Recorder {
  public:
    struct Cycle {
        std::size_t offset; // index of the period's first frame in samples
        jack_nframes_t frame;
        double clock;
    };

    Recorder() {
        client_ = jack_client_open("synth-timing-recorder", JackNoStartServer, nullptr);
        if (client_ == nullptr) {
            throw std::runtime_error("no JACK server");
        }
        rate_ = jack_get_sample_rate(client_);
        samples_.resize(static_cast<std::size_t>(MAX_SECONDS * rate_));
        cycles_.resize(samples_.size() / 16);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &Recorder::process, this);
        jack_activate(client_);
        if (jack_connect(client_, "Tarvelo Synth:left", jack_port_name(in_)) != 0) {
            throw std::runtime_error("cannot connect to Tarvelo Synth:left");
        }
    }
    ~Recorder() { jack_client_close(client_); }

    void start() { recording_ = true; }
    void stop() { recording_ = false; }
    double rate() const { return rate_; }
    std::vector<float> samples() const {
        return {samples_.begin(), samples_.begin() + static_cast<long>(n_.load())};
    }
    std::vector<Cycle> cycles() const {
        return {cycles_.begin(), cycles_.begin() + static_cast<long>(cycle_count_.load())};
    }

  private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Recorder*>(arg);
        if (!self->recording_) {
            return 0;
        }
        const std::size_t n = self->n_.load();
        const std::size_t c = self->cycle_count_.load();
        if (n + frames > self->samples_.size() || c == self->cycles_.size()) {
            return 0;
        }
        jack_nframes_t frame = 0;
        const double clock = cycle_clock(self->client_, &frame);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        std::copy(in, in + frames, self->samples_.begin() + static_cast<long>(n));
        self->cycles_[c] = {n, frame, clock};
        self->cycle_count_.store(c + 1);
        self->n_.store(n + frames);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    double rate_ = 48000.0;
    std::atomic<bool> recording_{false};
    std::vector<float> samples_;
    std::vector<Cycle> cycles_;
    std::atomic<std::size_t> n_{0};
    std::atomic<std::size_t> cycle_count_{0};
};

// Sample indexes at which a note begins to be heard.
std::vector<std::size_t> onsets(const std::vector<float>& samples, double rate) {
    float loudest = 0.0f;
    for (float s : samples) {
        loudest = std::max(loudest, std::abs(s));
    }
    std::vector<std::size_t> found;
    const float threshold = static_cast<float>(ONSET_SHARE) * loudest;
    const auto refractory = static_cast<std::size_t>(REFRACTORY * rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold && (found.empty() || i - found.back() > refractory)) {
            found.push_back(i);
        }
    }
    return found;
}

// Frames from a note's start to its onset as found above: the wood block alone, rendered to
// memory.
int attack_frames(const std::filesystem::path& soundfont, double rate) {
    Synth synth(soundfont, rate, 0.0);
    AudioMixer mixer;
    mixer.add(&synth);
    OfflineAudioOutput out(mixer, rate, 64, 0.0);
    synth.play_now(midi::Message::note_on(gm::DRUM_CHANNEL, WOOD_BLOCK, 100));
    out.render_until(0.5);
    mixer.remove(&synth);
    const auto found = onsets(out.left(), rate);
    return found.empty() ? 0 : static_cast<int>(found.front());
}

std::size_t cycle_of(const std::vector<Recorder::Cycle>& cycles, std::size_t index) {
    const auto it =
        std::upper_bound(cycles.begin(), cycles.end(), index,
                         [](std::size_t i, const Recorder::Cycle& c) { return i < c.offset; });
    return static_cast<std::size_t>(it - cycles.begin()) - 1;
}

void print_figures(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%s: nothing measured\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("%s: n %zu  min %.3f ms  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(),
                ms.front(), at(0.5), at(0.99), ms.back());
}

// No MIDI system: the song reaches the synthesizer without one.
class NoPorts final : public MidiPorts {
  public:
    bool available() const override { return true; }
    std::vector<std::string> input_names() override { return {}; }
    std::vector<std::string> output_names() override { return {}; }
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback) override {
        throw PortError("no such port: " + name);
    }
    std::unique_ptr<OutputPort> open_output(const std::string& name) override {
        throw PortError("no such port: " + name);
    }
};

// Periods that began more than half a period late: the machine kept the JACK server waiting.
void report_late_periods(const std::vector<Recorder::Cycle>& cycles, const AudioFormat& format) {
    const double period = format.period_frames / format.sample_rate;
    int late = 0;
    double worst = 0.0;
    for (std::size_t c = 1; c < cycles.size(); ++c) {
        const double step = cycles[c].clock - cycles[c - 1].clock;
        late += step > 1.5 * period ? 1 : 0;
        worst = std::max(worst, step - period);
    }
    std::printf("periods that began over half a period late: %d of %zu (the latest by %.1f ms)\n",
                late, cycles.size(), worst * 1000.0);
}

struct Rig {
    Rig()
        : rt([](const std::string& line) { std::printf("%s\n", line.c_str()); }),
          engine(
              {}, [](const std::string& line) { std::printf("%s\n", line.c_str()); },
              system_audio_opener(&order),
              rt.hook("synthesizer's audio thread", AUDIO_THREAD_PRIORITY)),
          ports(system, engine) {}
    // As in the program: MIDI In's client runs before the synthesizer's.
    JackOrder order;
    RealtimePriority rt;
    SynthEngine engine;
    NoPorts system;
    SynthPorts ports;
};

// Sends `events` through the output scheduler into `port` at `speed`, a second from now on,
// recording the synthesizer for SONG_SECONDS of playing; gives the clock reading of the start.
double play_through(Rig& rig, OutputPort& port, Recorder& recorder,
                    const std::vector<TimedMessage>& events, double speed,
                    const RouteFilters& filters) {
    SteadyClock clock;
    OutputScheduler scheduler(clock, OutputScheduler::Mode::own_thread,
                              rig.rt.hook("output scheduler", SCHEDULER_THREAD_PRIORITY));
    recorder.start();
    const double start = clock.now() + 1.0;
    const SongMessages list(events);
    OutputPlan plan;
    plan.events = &list;
    plan.timing = PlayTiming{start, speed, 0.0};
    plan.filters = filters;
    plan.destinations = {destination(output_role(PortRole::audio_out), port)};
    {
        auto held = scheduler.hold();
        scheduler.router().restart();
        scheduler.set_plan(plan, held);
    }
    sleep_s(start + SONG_SECONDS + 0.5 - clock.now());
    scheduler.shut_down();
    recorder.stop();
    return start;
}

int measure_song() {
    Rig rig;
    auto port = rig.ports.open_output(BUILT_IN_SYNTH_NAME);
    const AudioFormat format = *rig.engine.format();
    const auto soundfont = find_soundfont("/", "");
    const int attack = attack_frames(*soundfont, format.sample_rate);
    Recorder recorder;
    std::vector<TimedMessage> song;
    for (int i = 0; i * SIXTEENTH < SONG_SECONDS; ++i) {
        song.push_back(
            {0.01 + i * SIXTEENTH, midi::Message::note_on(gm::DRUM_CHANNEL, WOOD_BLOCK, 100), 0});
    }
    RouteFilters filters;
    filters.mode = PlayMode::all_instruments;
    const double start = play_through(rig, *port, recorder, song, 1.0, filters);

    const std::vector<float> samples = recorder.samples();
    const auto cycles = recorder.cycles();
    const auto found = onsets(samples, recorder.rate());
    // The constant latency is the one the synthesizer reports, its scheduling delay: each note
    // is paired with the onset nearest to its time plus that delay (within a third of the
    // notes' spacing; a note without one was lost), and what is left is where it sounds.
    const double latency = rig.engine.synth()->scheduling_delay();
    // Each frame on the clock reading of its period's start, as the synthesizer placed it.
    std::vector<double> heard;
    for (std::size_t i : found) {
        const auto& c = cycles[cycle_of(cycles, i)];
        heard.push_back(c.clock + (static_cast<double>(i - c.offset) - attack) / recorder.rate());
    }
    // Periods that began over half a period late, by the clock reading of their start.
    const double period = format.period_frames / format.sample_rate;
    std::vector<double> stalls;
    for (std::size_t c = 1; c < cycles.size(); ++c) {
        if (cycles[c].clock - cycles[c - 1].clock > 1.5 * period) {
            stalls.push_back(cycles[c].clock);
        }
    }
    std::vector<double> deviation;
    std::vector<double> undisturbed; // no stalled period between the hand-over and the onset
    for (const TimedMessage& note : song) {
        const double expected = start + note.t + latency;
        const auto it = std::lower_bound(heard.begin(), heard.end(), expected - SIXTEENTH / 3);
        if (it == heard.end() || *it > expected + SIXTEENTH / 3) {
            continue;
        }
        const double ms = std::abs(*it - expected) * 1000.0;
        deviation.push_back(ms);
        const auto stall = std::lower_bound(stalls.begin(), stalls.end(), start + note.t - period);
        if (stall == stalls.end() || *stall > *it + period) {
            undisturbed.push_back(ms);
        }
    }
    std::printf("%zu notes, %zu heard (attack of %d frames taken off); constant latency %.3f ms, "
                "heard %.3f ms later through the output\n",
                song.size(), deviation.size(), attack, latency * 1000.0,
                format.output_latency * 1000.0);
    print_figures("onset deviation from the note times after the latency", deviation);
    print_figures("the same, notes whose periods all began on time", undisturbed);
    report_late_periods(cycles, format);
    return deviation.size() == song.size() ? 0 : 1;
}

// A drum kit behind a capture driver on JACK: strikes the wood block about every 150 ms at a
// random frame of a period and notes the frame of each stroke; like a MIDI interface's driver it
// delivers each stroke in the period after the one it was struck in, at the same frame, and
// reports that period as its port's capture latency.
class VirtualKit {
  public:
    explicit VirtualKit(int strokes) : frames_(static_cast<std::size_t>(strokes)) {
        client_ = jack_client_open("synth-timing-kit", JackNoStartServer, nullptr);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        interval_ = static_cast<jack_nframes_t>(0.15 * jack_get_sample_rate(client_));
        jack_set_process_callback(client_, &VirtualKit::process, this);
        jack_set_latency_callback(client_, &VirtualKit::latency, this);
        jack_activate(client_);
    }
    ~VirtualKit() { jack_client_close(client_); }
    void start() { playing_ = true; }
    bool done() const { return count_.load() == frames_.size(); }
    std::vector<jack_nframes_t> stroke_frames() const {
        return {frames_.begin(), frames_.begin() + static_cast<long>(count_.load())};
    }

  private:
    static void latency(jack_latency_callback_mode_t mode, void* arg) {
        auto* self = static_cast<VirtualKit*>(arg);
        if (mode == JackCaptureLatency) {
            const jack_nframes_t period = jack_get_buffer_size(self->client_);
            jack_latency_range_t range{period, period};
            jack_port_set_latency_range(self->out_, JackCaptureLatency, &range);
        }
    }
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<VirtualKit*>(arg);
        void* buffer = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(buffer);
        const std::size_t n = self->count_.load();
        if (!self->playing_ || n == self->frames_.size()) {
            return 0;
        }
        const jack_nframes_t first = jack_last_frame_time(self->client_);
        if (self->next_ == 0) {
            self->next_ = first + self->interval_;
        }
        const jack_nframes_t delivered = self->next_ + frames;
        if (delivered >= first && delivered < first + frames) {
            const unsigned char stroke[3] = {0x99, WOOD_BLOCK, 100};
            jack_midi_event_write(buffer, delivered - first, stroke, 3);
            self->frames_[n] = self->next_;
            self->count_.store(n + 1);
            self->next_ += self->interval_ + static_cast<jack_nframes_t>(self->rng_() % 97);
        } else if (delivered < first) {
            self->next_ = first + self->interval_;
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_nframes_t interval_ = 7200;
    jack_nframes_t next_ = 0;
    std::minstd_rand rng_{7};
    std::atomic<bool> playing_{false};
    std::vector<jack_nframes_t> frames_;
    std::atomic<std::size_t> count_{0};
};

// The trainer's MIDI In as the program opens it: the program's own JACK client, the kit source
// and its processor, and the kit heard through the trainer's own audio.
struct KitPath {
    KitPath(SynthEngine& engine, JackOrder& order, const std::string& kit_port)
        : ports(JackMidiPorts::create("synth-timing-trainer", &order)),
          prefs(std::filesystem::temp_directory_path() / "synth-timing-prefs.json",
                [](const std::string&) {}),
          audio(engine, prefs, clock), source(queue, clock) {
        audio.hear_the_kit(true);
        source.monitor = [this](std::span<const std::uint8_t> bytes, double ts) {
            audio.kit_message(bytes, ts);
        };
        source.open(*ports, kit_port);
    }
    ~KitPath() { source.close_quietly(); }
    std::unique_ptr<JackMidiPorts> ports;
    SteadyClock clock;
    JsonStore prefs;
    TrainerAudio audio;
    HitQueue queue;
    KitSource source;
};

int measure_kit() {
    Rig rig;
    rig.engine.acquire(); // the synthesizer's output opened before the kit's port
    const AudioFormat format = *rig.engine.format();
    const int attack = attack_frames(*find_soundfont("/", ""), format.sample_rate);
    Recorder recorder;
    VirtualKit kit(150);
    KitPath trainer(rig.engine, rig.order, "synth-timing-kit:out");
    sleep_s(0.5);
    recorder.start();
    kit.start();
    while (!kit.done()) {
        sleep_s(0.1);
    }
    sleep_s(0.5);
    recorder.stop();

    const std::vector<float> samples = recorder.samples();
    const auto cycles = recorder.cycles();
    const auto found = onsets(samples, recorder.rate());
    const auto strokes = kit.stroke_frames();
    // Each stroke with the first onset after it, within a tenth of a second; a stroke without
    // one was lost.
    std::vector<double> onset_frames;
    for (std::size_t i : found) {
        const auto& c = cycles[cycle_of(cycles, i)];
        onset_frames.push_back(c.frame + static_cast<double>(i - c.offset) - attack);
    }
    const double period_ms = format.period_frames / format.sample_rate * 1000.0;
    std::vector<double> ms;
    // Beyond one period and the stroke's frame in the period it was struck in: heard later than
    // the end of the period it arrived in, by so many ms.
    std::vector<double> over_bound;
    for (const jack_nframes_t stroke : strokes) {
        const auto it = std::lower_bound(onset_frames.begin(), onset_frames.end(),
                                         static_cast<double>(stroke) - 64.0);
        if (it != onset_frames.end() && *it - stroke < 0.1 * recorder.rate()) {
            ms.push_back((*it - stroke) / recorder.rate() * 1000.0);
            const auto struck_in = std::upper_bound(
                cycles.begin(), cycles.end(), stroke,
                [](jack_nframes_t f, const Recorder::Cycle& c) { return f < c.frame; });
            if (struck_in != cycles.begin()) {
                const double frame = stroke - std::prev(struck_in)->frame;
                const double over = *it - stroke - format.period_frames - frame;
                if (over > 0) {
                    over_bound.push_back(over / recorder.rate() * 1000.0);
                }
            }
        }
    }
    std::printf("%zu strokes, %zu onsets; period %d frames (%.3f ms); the kit delivers each "
                "stroke one period after it was struck\n",
                strokes.size(), found.size(), format.period_frames, period_ms);
    print_figures("stroke to audio onset", ms);
    std::vector<double> after_arrival;
    for (double m : ms) {
        after_arrival.push_back(m - period_ms);
    }
    print_figures("the same from the stroke's frame in the period it arrived in", after_arrival);
    std::printf("heard later than one period and the stroke's frame: %zu of %zu strokes (the "
                "latest by %.3f ms)\n",
                over_bound.size(), ms.size(),
                over_bound.empty() ? 0.0 : *std::max_element(over_bound.begin(), over_bound.end()));
    report_late_periods(cycles, format);
    rig.engine.release();
    return ms.size() == strokes.size() ? 0 : 1;
}

constexpr float HEARD = 1e-3f; // a click clearly heard where nothing else sounds

// The first frame of [from, to) above the level.
std::optional<std::size_t> heard_from(const std::vector<float>& samples, std::size_t from,
                                      std::size_t to, float level = HEARD) {
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) {
        if (std::abs(samples[i]) > level) {
            return i;
        }
    }
    return std::nullopt;
}

// Frames from a click's start to its being clearly heard: the left channel of its sound as the
// synthesizer keeps it and mixes it in.
int click_attack(const Synth& synth, int velocity) {
    const std::vector<float>& sound = synth.click_sound(static_cast<std::uint8_t>(velocity));
    for (std::size_t i = 0; i < sound.size(); i += 2) {
        if (std::abs(sound[i]) > HEARD) {
            return static_cast<int>(i / 2);
        }
    }
    return 0;
}

// What the clicks' own sounds cost: the time to load the SoundFont with them rendered, and
// their memory.
void report_click_sounds(const std::filesystem::path& soundfont, double rate) {
    const auto before = std::chrono::steady_clock::now();
    Synth synth(soundfont, rate, 0.0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
    std::size_t samples = 0;
    std::size_t longest = 0;
    for (int v = 1; v < 128; ++v) {
        const std::size_t n = synth.click_sound(static_cast<std::uint8_t>(v)).size();
        samples += n;
        longest = std::max(longest, n / 2);
    }
    std::printf("the clicks' sounds: %.1f MB for 127 velocities, the longest %.0f ms; the "
                "SoundFont loads with them in %.0f ms\n",
                static_cast<double>(samples * sizeof(float)) / 1e6,
                static_cast<double>(longest) / rate * 1000.0, took.count() * 1000.0);
}

int measure_metronome() {
    constexpr double SPEED = 0.7;
    Rig rig;
    auto port = rig.ports.open_output(BUILT_IN_SYNTH_NAME);
    const AudioFormat format = *rig.engine.format();
    const auto soundfont = find_soundfont("/", "");
    Recorder recorder;
    // A tempo map of 120 BPM, then 150 BPM from the ninth bar: the grid the chart keeps.
    MidiChart chart;
    double t = 0.0;
    for (int beat = 0; t < SONG_SECONDS * SPEED; ++beat) {
        chart.beats.push_back(t);
        if (beat % 4 == 0) {
            chart.bars.push_back(t);
        }
        t += beat < 32 ? 0.5 : 0.4;
    }
    MetronomeSettings metronome{true, Subdivision::eighths, 100, true};
    CoachSettings coach{metronome, {}};
    const std::vector<TimedMessage> clicks = click_events(chart, metronome, {});
    RouteFilters filters;
    filters.hushed = hushed_spans(chart, coach, {});
    const double start = play_through(rig, *port, recorder, clicks, SPEED, filters);

    const std::vector<float> samples = recorder.samples();
    const auto cycles = recorder.cycles();
    const double rate = recorder.rate();
    const Synth& synth = *rig.engine.synth();
    const double latency = synth.scheduling_delay();
    std::vector<double> deviation;
    std::vector<double> beats_only;
    double mean_signed = 0.0;
    std::size_t expected_clicks = 0;
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        const TimedMessage& click = clicks[k];
        if (!click.msg.is_note_on()) {
            continue;
        }
        ++expected_clicks;
        const int attack = click_attack(synth, click.msg.velocity());
        // The frame of the recording at the click's clock reading plus the latency: found
        // through the period whose clock reading is the last before it.
        const double due = start + click.t / SPEED + latency;
        const auto c = std::upper_bound(
            cycles.begin(), cycles.end(), due,
            [](double v, const Recorder::Cycle& cycle) { return v < cycle.clock; });
        if (c == cycles.begin()) {
            continue;
        }
        const auto& cycle = *std::prev(c);
        const double frame = static_cast<double>(cycle.offset) + (due - cycle.clock) * rate;
        // Searched from 5 ms before its place to 20 ms after it, well within the eighths'
        // spacing; a click before it still ringing there is told apart by its level.
        const auto from = static_cast<std::size_t>(std::max(0.0, frame - 0.005 * rate));
        const auto to = static_cast<std::size_t>(frame + 0.020 * rate);
        float ringing = 0.0f;
        for (std::size_t i = from - std::min<std::size_t>(from, 64); i < from; ++i) {
            ringing = std::max(ringing, std::abs(samples[i]));
        }
        const auto heard = heard_from(samples, from, to, std::max(1e-3f, 4.0f * ringing));
        if (!heard || *heard == from) {
            continue; // lost
        }
        const double signed_ms =
            (static_cast<double>(*heard) - attack - frame) / rate * 1000.0;
        const double ms = std::abs(signed_ms);
        mean_signed += signed_ms;
        deviation.push_back(ms);
        if (k % 4 == 0) {
            beats_only.push_back(ms);
        }
    }
    std::printf("%zu clicks, %zu heard at %d frames per period (attack per velocity taken off); "
                "constant latency %.3f ms\n",
                expected_clicks, deviation.size(), format.period_frames, latency * 1000.0);
    print_figures("click onset from its place on the beat grid (eighths, Tempo % 70)", deviation);
    print_figures("the beats alone", beats_only);
    std::printf("mean signed deviation %.3f ms (late +); each click's sound is mixed in at its "
                "own frame (a note of the song starts on the edge of the synthesizer's "
                "%d-frame block nearest to its time)\n",
                deviation.empty() ? 0.0 : mean_signed / static_cast<double>(deviation.size()),
                Synth::BLOCK_FRAMES);
    report_late_periods(cycles, format);
    report_click_sounds(*soundfont, rate);
    const bool within = !deviation.empty() &&
                        *std::max_element(deviation.begin(), deviation.end()) <= 0.7;
    std::printf("every click within 0.7 ms of its beat: %s\n", within ? "yes" : "no");
    return deviation.size() == expected_clicks && within ? 0 : 1;
}

} // namespace
} // namespace tarvelo

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "song") {
            return tarvelo::measure_song();
        }
        if (mode == "kit") {
            return tarvelo::measure_kit();
        }
        if (mode == "metronome") {
            return tarvelo::measure_metronome();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "synth_timing: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: synth_timing song|kit|metronome (with a JACK server running)\n");
    return 2;
}
