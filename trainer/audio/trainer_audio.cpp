#include "trainer/audio/trainer_audio.h"

#include <utility>

#include "common/file_io.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/synth/synth_prefs.h"
#include "trainer/midi_io/stroke_sources.h"

namespace tarvelo {

namespace {

constexpr const char* SONG_AUDIO_PREFIX = "Song audio: ";

} // namespace

TrainerAudio::TrainerAudio(SynthEngine& engine, JsonStore& prefs, const Clock& clock,
                           SongStream::Mode mode)
    : engine_(engine), prefs_(prefs), clock_(clock), mode_(mode),
      prefs_of_audio_(read_song_audio_prefs(prefs)) {}

TrainerAudio::~TrainerAudio() {
    close();
    if (hearing_.exchange(false)) {
        engine_.release();
    }
}

bool TrainerAudio::hears_the_kit() const {
    return prefs_.get_bool(HEAR_THE_KIT_KEY, false);
}

void TrainerAudio::hear_the_kit(bool on) {
    if (on && !hearing_) {
        engine_.acquire(); // throws with the reason; nothing changes then
        hearing_ = true;
    } else if (!on && hearing_) {
        hearing_ = false;
        engine_.release();
    }
    // The choice kept at start-up is switched on again without writing the file anew.
    if (on != hears_the_kit()) {
        prefs_.set(HEAR_THE_KIT_KEY, on);
    }
}

void TrainerAudio::kit_message(std::span<const std::uint8_t> bytes, double ts) {
    if (!hearing_) {
        return;
    }
    // Straight from the message's bytes to the synthesizer's ring of strokes, on whatever
    // channel the kit sends.
    if (const auto note = note_of_kit_message(bytes)) {
        engine_.with_synth([&](Synth& synth) {
            synth.strike(static_cast<std::uint8_t>(*note), bytes[2], ts);
        });
    }
}

std::string TrainerAudio::open_song_audio(const std::filesystem::path& source,
                                          const std::string& name, double delay_ms) {
    close();
    name_ = name;
    delay_ms_ = delay_ms;
    set_ = find_song_audio(source);
    reopen();
    std::string said;
    for (const std::string& problem : std::exchange(problems_, {})) {
        said += (said.empty() ? "" : "; ") + problem;
    }
    return said;
}

void TrainerAudio::reopen() {
    if (!prefs_of_audio_.on || set_.empty()) {
        close();
        return;
    }
    if (!engine_held_) {
        try {
            // The output alone: a recording needs no SoundFont.
            engine_.acquire_output();
            engine_held_ = true;
        } catch (const std::exception& e) {
            problems_.push_back(SONG_AUDIO_PREFIX + std::string(e.what()));
            return;
        }
    }
    const std::optional<AudioFormat> format = engine_.format();
    if (!format) {
        return;
    }
    if (!song_ || song_rate_ != format->sample_rate) {
        if (song_) {
            engine_.mixer().remove(&song_->source());
        }
        song_ = std::make_unique<SongAudio>(set_, format->sample_rate, clock_, mode_);
        song_rate_ = format->sample_rate;
        if (!engine_.mixer().add(&song_->source())) {
            song_.reset();
            problems_.push_back(SONG_AUDIO_PREFIX + std::string("no room in the mixer"));
            return;
        }
    }
    apply_song_prefs();
    followed_ = PlayTiming{};
    const PlayTiming wanted = std::exchange(wanted_, PlayTiming{});
    follow(wanted);
}

void TrainerAudio::close() {
    if (song_) {
        engine_.mixer().remove(&song_->source());
        song_.reset();
    }
    if (engine_held_) {
        engine_held_ = false;
        engine_.release_output();
    }
    followed_ = PlayTiming{};
}

void TrainerAudio::apply_song_prefs() {
    if (!song_) {
        return;
    }
    song_->set_volume(prefs_of_audio_.volume / 100.0);
    song_->set_drums_muted(prefs_of_audio_.mute_drums);
    song_->set_audio_offset(-song_offset_ms() / 1000.0);
}

void TrainerAudio::follow(const PlayTiming& timing) {
    wanted_ = timing;
    if (!song_) {
        return;
    }
    // An output that came back at another rate (after a failure) needs a recording of its rate.
    if (const auto format = engine_.format(); format && format->sample_rate != song_rate_) {
        reopen();
        return;
    }
    if (timing == followed_) {
        return;
    }
    followed_ = timing;
    if (timing.start_ts) {
        song_->play(timing);
    } else {
        song_->stop();
    }
}

double TrainerAudio::position(const PlayTiming& timing, double now) {
    return song_ ? song_->position(timing, now) : timing.position(now);
}

PlayTiming TrainerAudio::timing(const PlayTiming& timing) const {
    return song_ ? song_->timing(timing) : timing;
}

std::vector<std::string> TrainerAudio::take_song_problems() {
    std::vector<std::string> problems = std::exchange(problems_, {});
    if (song_) {
        for (std::string& problem : song_->take_problems()) {
            problems.push_back(SONG_AUDIO_PREFIX + problem);
        }
    }
    return problems;
}

void TrainerAudio::choose_synth(const std::filesystem::path& soundfont, int period_frames) {
    prefs_.set(SOUNDFONT_KEY, path_to_utf8(soundfont));
    prefs_.set(AUDIO_PERIOD_KEY, period_frames);
    SynthSettings settings = engine_.settings();
    settings.soundfont = soundfont;
    settings.period_frames = period_frames;
    engine_.reconfigure(std::move(settings));
    follow(wanted_);
}

void TrainerAudio::change_song_prefs(const SongAudioPrefs& prefs) {
    const bool switched = prefs.on != prefs_of_audio_.on;
    prefs_of_audio_ = prefs;
    write_song_audio_prefs(prefs_, prefs);
    if (switched) {
        reopen();
    } else {
        apply_song_prefs();
    }
}

int TrainerAudio::song_offset_ms() const {
    const int kept = song_audio_offset_ms(prefs_, name_);
    return kept != 0 ? kept : folder_delay_ms();
}

void TrainerAudio::change_song_offset_ms(int ms) {
    // The folder's own delay needs no entry of its own.
    set_song_audio_offset_ms(prefs_, name_, ms == folder_delay_ms() ? 0 : ms);
    apply_song_prefs();
}

} // namespace tarvelo
