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

void Synth::reset() {
    handed_over_.push(Event{AT_ONCE, Command::reset});
}

void Synth::drop_unheard() {
    while (handed_over_.pop()) {
    }
    while (strokes_.pop()) {
    }
    pending_.clear();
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
        case Command::cancel_channel: {
            const int ch = event->status & 0x0F;
            std::erase_if(pending_, [ch](const Event& e) {
                return e.command == Command::timed && (e.status & 0x0F) == ch;
            });
            break;
        }
        case Command::reset:
            pending_.clear();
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
        float* out[2] = {left + done, right + done};
        // Reverb and chorus are mixed into the same two channels.
        float* fx[4] = {left + done, right + done, left + done, right + done};
        fluid_synth_process(synth_, n, 4, fx, 2, out);
        done += n;
        rendered_ += n;
    }
}

} // namespace tarvelo
