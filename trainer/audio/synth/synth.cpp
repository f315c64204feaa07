#include "trainer/audio/synth/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>

#include <fluidsynth.h>

#include "common/file_io.h"
#include "common/midi/gm_drums.h"

namespace tarvelo {

namespace {

constexpr int ALL_SOUND_OFF = 120;
constexpr int ALL_NOTES_OFF = 123;
constexpr std::size_t PENDING_ROOM = 16384;
// Clicks handed over and not yet all heard: a few seconds of sixteenths at the fastest tempo.
constexpr std::size_t CLICK_ROOM = 256;
// A click's sound ends where it falls below this for good (-80 dB): inaudible, and what it
// costs to keep a sound per velocity stays small.
constexpr float CLICK_SILENCE = 1e-4f;
constexpr double LONGEST_CLICK = 2.0; // seconds
constexpr double AT_ONCE = -std::numeric_limits<double>::infinity();

std::string soundfont_text(const std::filesystem::path& path) {
    return "The SoundFont " + path_to_utf8(path);
}

} // namespace

Synth::Synth(const std::filesystem::path& soundfont, double sample_rate, double scheduling_delay)
    : sample_rate_(sample_rate), scheduling_delay_(scheduling_delay) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(soundfont, ec)) {
        throw SynthError(soundfont_text(soundfont) + " does not exist.");
    }
    const std::string file = path_to_utf8(soundfont);
    if (fluid_is_soundfont(file.c_str()) == 0) {
        throw SynthError(soundfont_text(soundfont) + " is no SoundFont (.sf2 or .sf3).");
    }
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", sample_rate);
    // Only the audio thread touches the synthesizer once it sounds: messages reach it through
    // the hand-over ring, so FluidSynth's own locking is not needed.
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    // Every sample in memory before the first note: loading on demand would read the disk on
    // the audio thread.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr || fluid_synth_sfload(synth_, file.c_str(), 1) == FLUID_FAILED) {
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        delete_fluid_settings(settings_);
        throw SynthError(soundfont_text(soundfont) + " cannot be loaded: it is damaged.");
    }
    pending_.reserve(PENDING_ROOM);
    clicks_.reserve(CLICK_ROOM);
    render_click_sounds();
}

// Each click's sound as FluidSynth renders the side stick struck at the start of a block and
// let go at once, as the song's notes are: the same sound, reverb and chorus included, ready
// to be heard from any frame.
void Synth::render_click_sounds() {
    const int most_blocks =
        static_cast<int>(std::ceil(LONGEST_CLICK * sample_rate_ / BLOCK_FRAMES));
    std::array<float, BLOCK_FRAMES> left{};
    std::array<float, BLOCK_FRAMES> right{};
    click_sounds_.assign(128, {});
    for (int velocity = 1; velocity < 128; ++velocity) {
        fluid_synth_system_reset(synth_);
        fluid_synth_noteon(synth_, gm::DRUM_CHANNEL, gm::SIDE_STICK, velocity);
        fluid_synth_noteoff(synth_, gm::DRUM_CHANNEL, gm::SIDE_STICK);
        std::vector<float>& sound = click_sounds_[static_cast<std::size_t>(velocity)];
        std::size_t heard = 0; // frames up to the last one heard
        for (int b = 0; b < most_blocks; ++b) {
            left.fill(0.0f);
            right.fill(0.0f);
            process(left.data(), right.data(), BLOCK_FRAMES);
            bool silent = true;
            for (int i = 0; i < BLOCK_FRAMES; ++i) {
                sound.push_back(left[static_cast<std::size_t>(i)]);
                sound.push_back(right[static_cast<std::size_t>(i)]);
                if (std::abs(left[static_cast<std::size_t>(i)]) > CLICK_SILENCE ||
                    std::abs(right[static_cast<std::size_t>(i)]) > CLICK_SILENCE) {
                    heard = sound.size() / 2;
                    silent = false;
                }
            }
            if (silent && fluid_synth_get_active_voice_count(synth_) == 0) {
                break;
            }
        }
        sound.resize(heard * 2);
        sound.shrink_to_fit();
    }
    // Whole blocks were rendered, so FluidSynth's blocks still start at frame 0.
    fluid_synth_system_reset(synth_);
}

const std::vector<float>& Synth::click_sound(std::uint8_t velocity) const {
    return click_sounds_[std::clamp<std::size_t>(velocity, 1, 127)];
}

Synth::~Synth() {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

void Synth::schedule(const midi::Message& msg, double due) {
    hand_over(msg, Command::timed, due + scheduling_delay_.load());
}

void Synth::play_now(const midi::Message& msg) {
    if (msg.kind() == midi::Kind::control_change &&
        (msg.control() == ALL_NOTES_OFF || msg.control() == ALL_SOUND_OFF)) {
        hand_over(msg, Command::cancel_channel, AT_ONCE);
    }
    hand_over(msg, Command::now, AT_ONCE);
}

void Synth::strike(std::uint8_t note, std::uint8_t velocity, double at) {
    strokes_.push(Event{at, Command::now, static_cast<std::uint8_t>(0x90 | gm::DRUM_CHANNEL), note,
                        velocity});
}

void Synth::click(std::uint8_t velocity, double due) {
    handed_over_.push(Event{due + scheduling_delay_.load(), Command::click,
                            static_cast<std::uint8_t>(0x90 | gm::DRUM_CHANNEL), gm::SIDE_STICK,
                            velocity});
}

void Synth::reset() {
    handed_over_.push(Event{AT_ONCE, Command::reset});
}

void Synth::drop_unheard() {
    while (handed_over_.pop()) {
    }
    while (strokes_.pop()) {
    }
    pending_.clear();
    clicks_.clear();
}

void Synth::hand_over(const midi::Message& msg, Command command, double at) {
    // The wire bytes of a channel message; meta, SysEx and system messages mean nothing to a
    // synthesizer here. Read without allocating: the sender may be a real-time thread.
    std::array<std::uint8_t, 3> bytes{};
    if (msg.to_bytes(bytes) == 0) {
        return;
    }
    handed_over_.push(Event{at, command, bytes[0], bytes[1], bytes[2]});
}

void Synth::take_handed_over(const BlockTime& when, int frames) {
    while (auto stroke = strokes_.pop()) {
        stroke->at = stroke_time(stroke->at, when, frames);
        insert_pending(*stroke);
    }
    while (const auto event = handed_over_.pop()) {
        switch (event->command) {
        case Command::timed:
        case Command::now:
            insert_pending(*event);
            break;
        case Command::click:
            start_click(*event);
            break;
        case Command::cancel_channel: {
            const int ch = event->status & 0x0F;
            if (ch == gm::DRUM_CHANNEL) {
                drop_clicks(event->data1 == ALL_SOUND_OFF);
            }
            std::erase_if(pending_, [ch](const Event& e) {
                return e.command == Command::timed && (e.status & 0x0F) == ch;
            });
            break;
        }
        case Command::reset:
            pending_.clear();
            clicks_.clear();
            fluid_synth_system_reset(synth_);
            break;
        }
    }
}

// A stroke's time moved on by whole periods into the period about to be rendered: its frame in
// a period stays. Over JACK, MIDI In's client runs before the synthesizer's in each cycle, so a
// stroke reaches the synthesizer in the period it arrives in (behind a capture driver, a whole
// period after it was struck) and sounds at its frame there. A message sounds from the block
// nearest to its time; a stroke from the block its frame lies in, so that it is never put off
// into the next period, and every stroke is as late as the next to the block. A time beyond
// this period (a clock that runs apart from the output's) sounds at once.
double Synth::stroke_time(double at, const BlockTime& when, int frames) const {
    const double period = frames / sample_rate_;
    if (at >= when.clock + period) {
        return AT_ONCE;
    }
    if (at < when.clock) {
        at += std::ceil((when.clock - at) / period) * period;
    }
    return at - half_block();
}

void Synth::insert_pending(const Event& event) {
    if (pending_.size() == pending_.capacity()) {
        return; // no room without allocating: lost, as on an overfull MIDI cable
    }
    // Songs hand over in time order, so the place is nearly always the end; equal times keep
    // the order in which they came.
    auto place = pending_.end();
    while (place != pending_.begin() && std::prev(place)->at > event.at) {
        --place;
    }
    pending_.insert(place, event);
}

void Synth::apply(const Event& e) {
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, ch, e.data1);
        break;
    case 0x90:
        if (e.data2 == 0) {
            fluid_synth_noteoff(synth_, ch, e.data1);
        } else {
            fluid_synth_noteon(synth_, ch, e.data1, e.data2);
        }
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, ch, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, ch, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth_, ch, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, ch, e.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, ch, e.data1 | (e.data2 << 7));
        break;
    default:
        break;
    }
}

void Synth::start_click(const Event& event) {
    if (clicks_.size() == clicks_.capacity() || click_sound(event.data2).empty()) {
        return; // no room without allocating: lost, as a message is
    }
    clicks_.push_back(ClickVoice{event.at, event.data2, 0});
}

void Synth::drop_clicks(bool ringing) {
    std::erase_if(clicks_, [ringing](const ClickVoice& c) { return ringing || c.played == 0; });
}

// Each click from the frame its time falls on (one handed over late at once), to the end of
// its sound, over as many periods as it lasts.
void Synth::mix_clicks(float* left, float* right, int frames, const BlockTime& when) {
    for (ClickVoice& c : clicks_) {
        std::size_t from = 0;
        if (c.played == 0) {
            const double frame = std::round((c.at - when.clock) * sample_rate_);
            if (frame >= frames) {
                continue;
            }
            from = frame > 0.0 ? static_cast<std::size_t>(frame) : 0;
        }
        const std::vector<float>& sound = click_sound(c.velocity);
        const std::size_t n =
            std::min(static_cast<std::size_t>(frames) - from, sound.size() / 2 - c.played);
        const float* s = sound.data() + 2 * c.played;
        for (std::size_t i = 0; i < n; ++i) {
            left[from + i] += s[2 * i];
            right[from + i] += s[2 * i + 1];
        }
        c.played += n;
    }
    std::erase_if(clicks_, [this](const ClickVoice& c) {
        return c.played >= click_sound(c.velocity).size() / 2;
    });
}

void Synth::process(float* left, float* right, int frames) {
    float* out[2] = {left, right};
    // Reverb and chorus are mixed into the same two channels.
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(synth_, frames, 4, fx, 2, out);
}

double Synth::half_block() const {
    return BLOCK_FRAMES / 2.0 / sample_rate_;
}

void Synth::render(float* left, float* right, int frames, const BlockTime& when) {
    take_handed_over(when, frames);
    // A message sounds from the block whose first frame lies nearest to its time: never more
    // than half a block off.
    const double half_block = this->half_block();
    int done = 0;
    while (done < frames) {
        const int into_block = static_cast<int>(rendered_ % BLOCK_FRAMES);
        if (into_block == 0) {
            const double block_clock = when.clock + done / sample_rate_;
            auto due = pending_.begin();
            for (; due != pending_.end() && due->at < block_clock + half_block; ++due) {
                apply(*due);
            }
            pending_.erase(pending_.begin(), due);
        }
        const int n = std::min(frames - done, BLOCK_FRAMES - into_block);
        process(left + done, right + done, n);
        done += n;
        rendered_ += n;
    }
    mix_clicks(left, right, frames, when);
}

} // namespace tarvelo
