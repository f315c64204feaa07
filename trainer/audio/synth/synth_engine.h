#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "trainer/audio/device/audio_output.h"
#include "trainer/audio/synth/synth.h"

namespace tarvelo {

// What the built-in synthesizer is started with (the preferences, and where to look).
struct SynthSettings {
    std::filesystem::path soundfont; // the user's choice; empty: the system's General MIDI one
    int period_frames = DEFAULT_AUDIO_PERIOD; // the audio period where the driver takes it
    std::filesystem::path root = "/";         // the root folder the SoundFont finder looks below
};

// Opens the audio output; the system's backends by default, memory in tests. Over JACK, the
// order runs the output's client after MIDI In's.
using AudioOpener = std::function<std::unique_ptr<AudioOutput>(const AudioOptions&, AudioMixer&,
                                                               const AudioFailure&)>;
AudioOpener system_audio_opener(JackOrder* order = nullptr);

// The trainer's audio output and the built-in synthesizer as one source of it. The output opens
// for its first user and closes when the last one leaves; the synthesizer sounds only while it
// has users of its own (the "Tarvelo Synth" ports and the kit heard on it), and a SoundFont is
// looked for and loaded only then: what else sounds (a song's recording) needs none. Everything
// but the failure report and with_synth() runs on the event thread.
class SynthEngine {
  public:
    using Console = std::function<void(const std::string&)>;

    SynthEngine(SynthSettings settings, Console console,
                AudioOpener open_output = system_audio_opener(),
                std::function<void()> audio_thread_start = {});
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // One more user of the synthesizer: the first opens the audio output where it is closed
    // (also after a failure of the output) and loads the SoundFont. Throws SynthError with the
    // reason when it cannot sound; the count is then unchanged.
    void acquire();
    // One user of the synthesizer fewer; after the last it is silent (the SoundFont stays
    // loaded), and the output closes where nothing else uses it.
    void release();
    // One more user of the output alone: opens it where it is closed, without a SoundFont.
    // Throws SynthError with the reason when it cannot open; the count is then unchanged.
    void acquire_output();
    // One user of the output alone fewer; the last user of any kind closes the output.
    void release_output();

    // The synthesizer while it sounds; nullptr otherwise. For the event thread (a replaced
    // synthesizer is freed there); other threads hand messages over through with_synth().
    Synth* synth() const { return sounding_.load(); }
    // Calls f with the synthesizer while it sounds; false, without calling, while none does.
    // Any thread, a real-time one too (two atomic counts): the synthesizer stays alive until
    // f returns.
    template <typename F> bool with_synth(F&& f) {
        in_use_.fetch_add(1);
        Synth* synth = sounding_.load();
        if (synth != nullptr) {
            f(*synth);
        }
        in_use_.fetch_sub(1);
        return synth != nullptr;
    }
    // The output's format while it is open.
    std::optional<AudioFormat> format() const;
    // What else sounds through the same output (a song's recording); it renders only while
    // the engine has users.
    AudioMixer& mixer() { return mixer_; }

    const SynthSettings& settings() const { return settings_; }
    // The SoundFont loaded, once one is.
    std::optional<std::filesystem::path> soundfont() const { return loaded_soundfont_; }
    // New settings: another SoundFont is loaded, another period asked for, at once where the
    // engine has users (a failure then is reported as a failure of the running output).
    void reconfigure(SynthSettings settings);

    // Called with the reason when the running output fails (on the audio system's thread):
    // the trainer switches Sound off as when the port could not be opened.
    void on_failure(std::function<void(const std::string&)> report);
    // The reason of a failure since the last call, once; any thread.
    std::optional<std::string> take_failure();

  private:
    int users() const { return synth_users_ + output_users_; }
    bool output_dead();
    // (Re)opens the output, with the synthesizer sounding through it where wanted.
    void start(bool with_synth);
    // Loads the synthesizer where needed and adds it to the open output.
    void start_synth();
    void stop_synth();
    void stop();
    void say_format();
    // output_down: the output itself no longer runs (else only the synthesizer is silent).
    void failed(const std::string& reason, bool output_down = true);
    // Frees the synthesizer that no longer sounds once no thread hands a message to it.
    void free_synth();

    SynthSettings settings_;
    Console console_;
    AudioOpener open_output_;
    std::function<void()> audio_thread_start_;
    int synth_users_ = 0;
    int output_users_ = 0;
    std::string last_said_;

    AudioMixer mixer_;
    std::unique_ptr<Synth> synth_;
    std::optional<std::filesystem::path> loaded_soundfont_;
    std::atomic<Synth*> sounding_{nullptr};
    std::atomic<int> in_use_{0}; // threads inside with_synth()
    std::unique_ptr<AudioOutput> output_;

    std::mutex failure_mutex_;
    std::optional<std::string> failure_;
    bool output_failed_ = false;
    std::function<void(const std::string&)> report_;
};

} // namespace tarvelo
