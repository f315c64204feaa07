#pragma once

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "trainer/audio/stream/audio_prefs.h"
#include "trainer/audio/stream/song_audio.h"
#include "trainer/audio/synth/synth_engine.h"
#include "trainer/base/clock.h"
#include "trainer/base/own_audio.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {

// The trainer's own audio over one engine: the built-in synthesizer with the kit heard on it,
// and the loaded song's recording mixed into the same output. Its choices are kept in the
// preferences beside the settings. Everything but kit_message() runs on the event thread.
class TrainerAudio final : public OwnAudio {
  public:
    TrainerAudio(SynthEngine& engine, JsonStore& prefs, const Clock& clock,
                 SongStream::Mode mode = SongStream::Mode::own_thread);
    ~TrainerAudio() override;
    TrainerAudio(const TrainerAudio&) = delete;
    TrainerAudio& operator=(const TrainerAudio&) = delete;

    // OwnAudio
    std::optional<std::string> take_synth_failure() override { return engine_.take_failure(); }
    bool hears_the_kit() const override;
    void hear_the_kit(bool on) override;
    void kit_message(std::span<const std::uint8_t> bytes, double ts) override;
    std::string open_song_audio(const std::filesystem::path& source, const std::string& name,
                                double delay_ms) override;
    void follow(const PlayTiming& timing) override;
    double position(const PlayTiming& timing, double now) override;
    PlayTiming timing(const PlayTiming& timing) const override;
    std::vector<std::string> take_song_problems() override;

    // ---- the "Synthesizer…" dialog ------------------------------------------------------------
    const SynthSettings& synth_settings() const { return engine_.settings(); }
    std::optional<std::filesystem::path> soundfont_in_use() const { return engine_.soundfont(); }
    std::optional<AudioFormat> audio_format() const { return engine_.format(); }
    // Keeps the SoundFont (empty: the system's) and the period, and gives them to the engine.
    void choose_synth(const std::filesystem::path& soundfont, int period_frames);

    // ---- the "Audio…" window -----------------------------------------------------------------
    const SongAudioPrefs& song_prefs() const { return prefs_of_audio_; }
    void change_song_prefs(const SongAudioPrefs& prefs);
    // The loaded song has a recording; it has a drum stem of its own.
    bool has_song_audio() const { return !set_.empty(); }
    bool has_drum_stem() const { return set_.has_drum_stem(); }
    const std::string& song_name() const { return name_; }
    // The loaded song's audio offset: the recording's time at the chart's zero, in ms (the
    // song folder's delay where the user set none).
    int song_offset_ms() const;
    void change_song_offset_ms(int ms);

    // The recording of the loaded song while it is open (tests turn its reader).
    SongAudio* song_audio() { return song_.get(); }

  private:
    // Opens the recording on the engine's output, or closes it where it should not play.
    void reopen();
    void close();
    void apply_song_prefs();
    int folder_delay_ms() const { return static_cast<int>(std::lround(delay_ms_)); }

    SynthEngine& engine_;
    JsonStore& prefs_;
    const Clock& clock_;
    SongStream::Mode mode_;
    std::atomic<bool> hearing_{false};
    SongAudioPrefs prefs_of_audio_;

    AudioSet set_;        // the loaded song's recording, where it has one
    std::string name_;    // the loaded song as listed
    double delay_ms_ = 0; // its folder's delay
    bool engine_held_ = false;
    std::unique_ptr<SongAudio> song_;
    double song_rate_ = 0.0;
    PlayTiming followed_; // the timing the recording last played by
    PlayTiming wanted_;   // the timing the App last gave
    std::vector<std::string> problems_;
};

} // namespace tarvelo
