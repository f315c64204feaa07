#include "trainer/audio/device/jack_audio_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <jack/jack.h>

#include "trainer/base/clock.h"
#include "trainer/midi_io/jack_cycle_time.h"
#include "trainer/midi_io/jack_order.h"

namespace tarvelo {

namespace {

// How long opening waits for the server to tell the latency of the new connections.
constexpr auto LATENCY_WAIT = std::chrono::milliseconds(500);

class JackAudioOutput final : public AudioOutput {
  public:
    JackAudioOutput(const AudioOptions& options, AudioMixer& mixer, AudioFailure failure)
        : mixer_(mixer), failure_(std::move(failure)), on_audio_thread_(options.audio_thread_start),
          order_(options.jack_order) {
        jack_status_t status{};
        client_ = jack_client_open(options.client_name.c_str(), JackNoStartServer, &status);
        if (client_ == nullptr) {
            throw AudioError("no JACK server is running");
        }
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (left_ == nullptr || right_ == nullptr) {
            jack_client_close(client_);
            throw AudioError("the JACK server refused the output ports");
        }
        format_.driver = "JACK";
        format_.sample_rate = jack_get_sample_rate(client_);
        format_.period_frames = static_cast<int>(jack_get_buffer_size(client_));
        jack_set_process_callback(client_, &JackAudioOutput::process, this);
        jack_set_latency_callback(client_, &JackAudioOutput::latency_changed, this);
        jack_on_info_shutdown(client_, &JackAudioOutput::shut_down, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            throw AudioError("the JACK server did not start the trainer's client");
        }
        const bool connected = connect_to_playback();
        run_after_midi_in();
        // The new connections' latencies are worked out now, not at the server's leisure; but
        // the server tells the port's latency only once it has gone round the graph (the
        // latency callback), and a reading before that is zero.
        jack_recompute_total_latencies(client_);
        const auto deadline = std::chrono::steady_clock::now() + LATENCY_WAIT;
        while (connected && latency_.load() == 0.0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        format_.output_latency = latency_.load();
    }
    ~JackAudioOutput() override {
        if (order_port_ != nullptr) {
            order_->withdraw_then();
        }
        if (!gone_.load()) {
            jack_deactivate(client_);
        }
        jack_client_close(client_);
    }

    const AudioFormat& format() const override { return format_; }

  private:
    // Whether a port was connected.
    bool connect_to_playback() {
        const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (playback == nullptr) {
            return false; // a server without playback ports: others may connect the ports
        }
        const jack_port_t* ours[2] = {left_, right_};
        bool connected = false;
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i) {
            connected =
                jack_connect(client_, jack_port_name(ours[i]), playback[i]) == 0 || connected;
        }
        jack_free(playback);
        return connected;
    }

    // The server's notification thread, whenever the latencies change (a connection made
    // here or by the user): the ports' own, from the ports they feed.
    static void latency_changed(jack_latency_callback_mode_t mode, void* arg) {
        if (mode != JackPlaybackLatency) {
            return;
        }
        auto* self = static_cast<JackAudioOutput*>(arg);
        jack_latency_range_t range{};
        jack_port_get_latency_range(self->left_, JackPlaybackLatency, &range);
        self->latency_.store(range.max / self->format_.sample_rate);
    }

    // A port fed by MIDI In's client, so that a stroke reaches the synthesizer before the
    // period it arrives in is rendered. It is never read.
    void run_after_midi_in() {
        if (order_ == nullptr) {
            return;
        }
        order_port_ =
            jack_port_register(client_, "order", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (order_port_ == nullptr) {
            return;
        }
        const std::string own = jack_port_name(order_port_);
        if (const auto first = order_->offer_then(own)) {
            jack_connect(client_, first->c_str(), own.c_str());
        }
    }

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackAudioOutput*>(arg);
        if (!self->started_ && self->on_audio_thread_) {
            self->on_audio_thread_();
        }
        self->started_ = true;
        // Where the server's timer does not run, the period is taken to begin now.
        const auto cycle = jack_cycle_time(self->client_, frames);
        const BlockTime when{cycle ? cycle->start : SteadyClock().now(), self->latency_.load(),
                             self->format_.sample_rate};
        auto* left = static_cast<float*>(jack_port_get_buffer(self->left_, frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(self->right_, frames));
        self->mixer_.mix(left, right, static_cast<int>(frames), when);
        return 0;
    }

    static void shut_down(jack_status_t, const char* reason, void* arg) {
        auto* self = static_cast<JackAudioOutput*>(arg);
        self->gone_ = true;
        if (self->failure_) {
            self->failure_(std::string("the JACK server has gone: ") +
                           (reason != nullptr ? reason : "no reason given"));
        }
    }

    AudioMixer& mixer_;
    AudioFailure failure_;
    std::function<void()> on_audio_thread_;
    AudioFormat format_;
    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    JackOrder* order_;
    jack_port_t* order_port_ = nullptr;
    bool started_ = false; // the audio thread's own
    std::atomic<bool> gone_{false};
    std::atomic<double> latency_{0.0}; // seconds from rendering a frame to hearing it
};

} // namespace

std::unique_ptr<AudioOutput> open_jack_output(const AudioOptions& options, AudioMixer& mixer,
                                              AudioFailure failure) {
    return std::make_unique<JackAudioOutput>(options, mixer, std::move(failure));
}

} // namespace tarvelo
