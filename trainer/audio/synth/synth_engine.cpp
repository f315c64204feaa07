#include "trainer/audio/synth/synth_engine.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "common/file_io.h"
#include "trainer/audio/synth/soundfont_finder.h"

namespace tarvelo {

namespace {

// Beyond one period and one block: the output scheduler's waking up may be that much late
// and its messages still sound exactly one delay after their time.
constexpr double WAKE_UP_MARGIN = 0.001;

const char* const NO_SOUNDFONT_TEXT =
    "No General MIDI SoundFont was found in /usr/share/sounds or /usr/share/soundfonts. "
    "Install one, for example the package fluid-soundfont-gm.";

std::filesystem::path soundfont_for(const SynthSettings& settings) {
    auto found = find_soundfont(settings.root, settings.soundfont);
    if (!found) {
        throw SynthError(NO_SOUNDFONT_TEXT);
    }
    return *found;
}

double delay_for(const AudioFormat& format) {
    return (format.period_frames + Synth::BLOCK_FRAMES) / format.sample_rate + WAKE_UP_MARGIN;
}

} // namespace

AudioOpener system_audio_opener(JackOrder* order) {
    return [order](const AudioOptions& options, AudioMixer& mixer, const AudioFailure& failure) {
        AudioOptions ordered = options;
        ordered.jack_order = order;
        return open_audio_output(system_audio_backends(), ordered, mixer, failure);
    };
}

SynthEngine::SynthEngine(SynthSettings settings, Console console, AudioOpener open_output,
                         std::function<void()> audio_thread_start)
    : settings_(std::move(settings)), console_(std::move(console)),
      open_output_(std::move(open_output)), audio_thread_start_(std::move(audio_thread_start)) {}

SynthEngine::~SynthEngine() {
    stop();
}

bool SynthEngine::output_dead() {
    std::lock_guard lock(failure_mutex_);
    return output_failed_;
}

void SynthEngine::acquire() {
    if (users() == 0 || output_dead()) {
        start(true);
    } else if (sounding_ == nullptr) {
        start_synth();
    }
    ++synth_users_;
}

void SynthEngine::release() {
    if (synth_users_ > 0 && --synth_users_ == 0) {
        if (output_users_ == 0) {
            stop();
        } else {
            stop_synth();
        }
    }
}

void SynthEngine::acquire_output() {
    if (users() == 0 || output_dead()) {
        start(synth_users_ > 0);
    }
    ++output_users_;
}

void SynthEngine::release_output() {
    if (output_users_ > 0 && --output_users_ == 0 && synth_users_ == 0) {
        stop();
    }
}

std::optional<AudioFormat> SynthEngine::format() const {
    if (!output_) {
        return std::nullopt;
    }
    return output_->format();
}

void SynthEngine::on_failure(std::function<void(const std::string&)> report) {
    std::lock_guard lock(failure_mutex_);
    report_ = std::move(report);
}

std::optional<std::string> SynthEngine::take_failure() {
    std::lock_guard lock(failure_mutex_);
    return std::exchange(failure_, std::nullopt);
}

void SynthEngine::reconfigure(SynthSettings settings) {
    const bool other_soundfont = settings.soundfont != settings_.soundfont;
    settings_ = std::move(settings);
    if (other_soundfont && synth_) {
        stop();
        free_synth();
        loaded_soundfont_.reset();
    }
    if (users() == 0) {
        return;
    }
    try {
        start(synth_users_ > 0);
    } catch (const SynthError& e) {
        // Where only the synthesizer failed, the output goes on for what else sounds.
        failed(e.what(), output_ == nullptr);
    }
}

void SynthEngine::start(bool with_synth) {
    stop();
    // Without a SoundFont to load, the output is not opened for the synthesizer at all.
    if (with_synth && !synth_ && output_users_ == 0) {
        (void)soundfont_for(settings_);
    }
    AudioOptions options;
    options.period_frames = settings_.period_frames;
    options.audio_thread_start = audio_thread_start_;
    try {
        output_ =
            open_output_(options, mixer_, [this](const std::string& reason) { failed(reason); });
    } catch (const AudioError& e) {
        throw SynthError(e.what());
    }
    {
        std::lock_guard lock(failure_mutex_);
        output_failed_ = false;
    }
    if (with_synth) {
        try {
            start_synth();
        } catch (const SynthError&) {
            // What else sounds keeps its output.
            if (output_users_ == 0) {
                output_.reset();
            }
            throw;
        }
    }
    say_format();
}

void SynthEngine::start_synth() {
    const AudioFormat format = output_->format();
    if (synth_ && synth_->sample_rate() != format.sample_rate) {
        // Out of the mixer since stop_synth(): the output never rendered it at this rate.
        free_synth();
    }
    if (!synth_) {
        const std::filesystem::path soundfont = soundfont_for(settings_);
        synth_ = std::make_unique<Synth>(soundfont, format.sample_rate, delay_for(format));
        loaded_soundfont_ = soundfont;
        console_("Tarvelo Synth loaded the SoundFont " + path_to_utf8(soundfont));
    }
    synth_->set_scheduling_delay(delay_for(format));
    synth_->drop_unheard();
    mixer_.add(synth_.get());
    sounding_ = synth_.get();
    say_format();
}

void SynthEngine::say_format() {
    if (!output_) {
        return;
    }
    const AudioFormat& format = output_->format();
    std::string line = describe(format);
    if (synth_ && sounding_ == synth_.get()) {
        char delay[80];
        std::snprintf(delay, sizeof delay, "; the song sounds %.1f ms after its time",
                      (synth_->scheduling_delay() + format.output_latency) * 1000.0);
        line += delay;
    }
    if (line != last_said_) {
        console_(line);
        last_said_ = line;
    }
}

void SynthEngine::stop_synth() {
    sounding_ = nullptr;
    if (synth_) {
        mixer_.remove(synth_.get());
    }
}

void SynthEngine::stop() {
    stop_synth();
    output_.reset();
}

void SynthEngine::free_synth() {
    // stop() took it out of the mixer, whose removal waits out the audio thread's last
    // period, and out of sounding_: a thread still inside with_synth() is the only user
    // left, and it is done within a hand-over.
    sounding_ = nullptr;
    while (in_use_.load() != 0) {
        std::this_thread::yield();
    }
    synth_.reset();
}

void SynthEngine::failed(const std::string& reason, bool output_down) {
    sounding_ = nullptr;
    std::function<void(const std::string&)> report;
    {
        std::lock_guard lock(failure_mutex_);
        failure_ = reason;
        output_failed_ = output_failed_ || output_down;
        report = report_;
    }
    if (report) {
        report(reason);
    }
}

} // namespace tarvelo
