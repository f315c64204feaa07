#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "trainer/base/clock.h"
#include "trainer/base/own_audio.h"
#include "trainer/base/play_timing.h"

namespace tarvelo::testing {

// A JACK client that records one audio output port, and where each recorded frame stands on
// the steady clock: JACK's frame counter carried over by a straight line through the periods'
// clock readings. The frames advance at the sound card's (here the dummy driver's) steady
// pace, while a reading in a callback is late by however long the machine kept the callback
// waiting, and a server just started reports cycle times ahead of the clock: neither is what
// the frames were rendered at. Room for `seconds` is set aside before the first period.
class JackRecorder {
  public:
    JackRecorder(const std::string& source_port, double seconds) : source_port_(source_port) {
        client_ = jack_client_open("tarvelo-recorder", JackNoStartServer, nullptr);
        if (client_ == nullptr) {
            throw std::runtime_error("no JACK server");
        }
        rate_ = jack_get_sample_rate(client_);
        samples_.resize(static_cast<std::size_t>(seconds * rate_));
        cycles_.resize(samples_.size() / 16);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackRecorder::process, this);
        if (in_ == nullptr || jack_activate(client_) != 0 ||
            jack_connect(client_, source_port.c_str(), jack_port_name(in_)) != 0) {
            jack_client_close(client_);
            throw std::runtime_error("cannot record " + source_port);
        }
    }
    ~JackRecorder() { jack_client_close(client_); }
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    // From the next period on, anew.
    void start() {
        recording_ = false;
        n_ = 0;
        cycle_count_ = 0;
        recording_ = true;
    }
    void stop() { recording_ = false; }
    double rate() const { return rate_; }
    std::vector<float> samples() const {
        return {samples_.begin(), samples_.begin() + static_cast<long>(n_.load())};
    }
    // The clock reading at which recorded frame `index` was rendered (after stop()).
    double rendered_at(std::size_t index) const {
        const auto begin = cycles_.begin();
        const auto end = begin + static_cast<long>(cycle_count_.load());
        auto frames_since = [&](const Cycle& c) {
            return static_cast<double>(c.frame - begin->frame);
        };
        // The pace by least squares of the readings over the frame counter; the line through
        // the earliest of them, as no callback runs before its period begins.
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        for (auto c = begin; c != end; ++c) {
            const double x = frames_since(*c);
            const double y = c->clock - begin->clock;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const auto n = static_cast<double>(end - begin);
        const double pace = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        double earliest = 0.0;
        for (auto c = begin; c != end; ++c) {
            earliest = std::min(earliest, c->clock - begin->clock - pace * frames_since(*c));
        }
        const auto after = std::upper_bound(
            begin, end, index, [](std::size_t i, const Cycle& c) { return i < c.offset; });
        const Cycle& c = *(after == begin ? after : after - 1);
        const double frame =
            frames_since(c) + (static_cast<double>(index) - static_cast<double>(c.offset));
        return begin->clock + earliest + pace * frame;
    }
    // Seconds from rendering a frame of the recorded port to hearing it, as the server
    // reports it now (after its connections have settled).
    double playback_latency() const {
        jack_latency_range_t range{};
        jack_port_get_latency_range(jack_port_by_name(client_, source_port_.c_str()),
                                    JackPlaybackLatency, &range);
        return range.max / rate_;
    }

  private:
    struct Cycle {
        std::size_t offset;   // index of the period's first frame in what was recorded
        jack_nframes_t frame; // JACK's frame counter there
        double clock;         // the steady clock read in its callback
    };

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackRecorder*>(arg);
        const std::size_t n = self->n_.load();
        const std::size_t c = self->cycle_count_.load();
        if (!self->recording_ || n + frames > self->samples_.size() || c == self->cycles_.size()) {
            return 0;
        }
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        std::copy(in, in + frames, self->samples_.begin() + static_cast<long>(n));
        self->cycles_[c] = {n, jack_last_frame_time(self->client_), SteadyClock().now()};
        self->cycle_count_.store(c + 1);
        self->n_.store(n + frames);
        return 0;
    }

    std::string source_port_;
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    double rate_ = 48000.0;
    std::atomic<bool> recording_{false};
    std::vector<float> samples_;
    std::vector<Cycle> cycles_;
    std::atomic<std::size_t> n_{0};
    std::atomic<std::size_t> cycle_count_{0};
};

// The timing the trainer judged by at each of its ticks while a recording played (its play
// position follows the audio), for placing what was heard at a clock reading on the chart.
class JudgedTimings {
  public:
    explicit JudgedTimings(const PlayTiming& planned) : planned_(planned) {}
    void add(double now, const PlayTiming& timing) { ticks_.push_back({now, timing}); }
    // The timing the play-through was started with.
    const PlayTiming& planned() const { return planned_; }
    // The play position at clock reading t by the timing of the last tick before it.
    double position(double t) const {
        const auto after =
            std::upper_bound(ticks_.begin(), ticks_.end(), t,
                             [](double x, const Tick& tick) { return x < tick.now; });
        return (after == ticks_.begin() ? planned_ : (after - 1)->timing).position(t);
    }

  private:
    struct Tick {
        double now;
        PlayTiming timing;
    };
    PlayTiming planned_;
    std::vector<Tick> ticks_;
};

// Plays the loaded song's recording from a pre-roll of `preroll` seconds at `speed` until
// chart time `until`, recording it, and ticking as the trainer's frame tick does: each tick
// takes the audio's position in and keeps the timing judged by.
inline JudgedTimings play_recorded(OwnAudio& audio, const Clock& clock, JackRecorder& recorder,
                                   double speed, double preroll, double until) {
    constexpr auto TICK = std::chrono::milliseconds(16);
    recorder.start();
    PlayTiming timing;
    timing.start_ts = clock.now() + preroll;
    timing.speed = speed;
    audio.follow(timing);
    JudgedTimings judged(timing);
    while (timing.position(clock.now()) < until) {
        const double now = clock.now();
        audio.position(timing, now);
        judged.add(now, audio.timing(timing));
        std::this_thread::sleep_for(TICK);
    }
    audio.follow(PlayTiming{});
    recorder.stop();
    return judged;
}

// The beat of a grid nearest to chart time t.
inline double nearest_beat(const std::vector<double>& beats, double t) {
    const auto it = std::lower_bound(beats.begin(), beats.end(), t);
    if (it == beats.end()) {
        return beats.back();
    }
    return it != beats.begin() && t - *(it - 1) < *it - t ? *(it - 1) : *it;
}

} // namespace tarvelo::testing
