#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/midi/message.h"
#include "trainer/audio/device/audio_source.h"
#include "trainer/base/event_ring.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace tarvelo {

// The built-in synthesizer could not be made to sound; what() is the text meant for the user.
class SynthError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The General MIDI synthesizer inside the trainer, over FluidSynth, heard through the trainer's
// own audio output. Messages come with the clock reading at which they are due and sound at
// the audio frame of that reading plus a constant scheduling delay, to FluidSynth's own block
// of 64 frames: the delay covers one audio period and a block, so a message handed over at
// its due time is never late, and every message is exactly as late as the next.
class Synth final : public AudioSource {
  public:
    // FluidSynth renders in blocks of this many frames; a message starts on a block's edge.
    static constexpr int BLOCK_FRAMES = 64;

    // Loads the SoundFont for rendering at the sample rate; throws SynthError when the file is
    // missing, damaged or no SoundFont.
    Synth(const std::filesystem::path& soundfont, double sample_rate, double scheduling_delay);
    ~Synth() override;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    double sample_rate() const { return sample_rate_; }
    // Seconds from a message's due time to the clock reading of the frame it sounds at.
    double scheduling_delay() const { return scheduling_delay_.load(); }
    // A new delay for a new audio output; only while no audio thread renders this synthesizer.
    void set_scheduling_delay(double seconds) { scheduling_delay_.store(seconds); }
    // Forgets every message not yet heard; only while no audio thread renders it.
    void drop_unheard();

    // Sounds the channel message at due + scheduling_delay(). Safe from any thread while the
    // audio thread renders; other kinds of message are ignored.
    void schedule(const midi::Message& msg, double due);
    // Sounds the channel message in the next block rendered (a stroke heard at once). An All
    // Notes Off or All Sound Off also drops what was scheduled on its channel and not yet
    // heard, so that nothing sounds after Stop.
    void play_now(const midi::Message& msg);
    // A stroke of the drum kit heard as it comes: a note-on on the drum channel, struck at
    // clock reading `at`. It sounds in the first period rendered after it was handed over, from
    // the block its own place in a period lies in, so that every stroke is as late as the next.
    // From one thread at a time (MIDI In's, a real-time one): it neither locks nor allocates.
    void strike(std::uint8_t note, std::uint8_t velocity, double at);
    // Silence and every controller back to its start: nothing scheduled is heard any more.
    void reset();
    // A click of the metronome or the count-in: the drum channel's side stick at the velocity,
    // heard from the exact audio frame of due + scheduling_delay(), not from a block's edge.
    // Its sound was rendered by this synthesizer when the SoundFont was loaded; the audio
    // thread mixes it in without FluidSynth. Safe from any thread while the audio thread
    // renders. An All Notes Off on the drum channel drops the clicks not yet heard, an All
    // Sound Off those still ringing too.
    void click(std::uint8_t velocity, double due);
    // The sound of a click at the velocity (1 to 127), left and right interleaved.
    const std::vector<float>& click_sound(std::uint8_t velocity) const;

    // The audio thread: adds the next frames, placing each message due within them.
    void render(float* left, float* right, int frames, const BlockTime& when) override;

  private:
    enum class Command : std::uint8_t { timed, now, cancel_channel, reset, click };
    struct Event {
        double at = 0.0; // clock reading of the frame it sounds at
        Command command = Command::timed;
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
    };

    void hand_over(const midi::Message& msg, Command command, double at);
    void take_handed_over(const BlockTime& when, int frames);
    double stroke_time(double at, const BlockTime& when, int frames) const;
    double half_block() const;
    void insert_pending(const Event& event);
    void apply(const Event& event);
    // Adds the next frames FluidSynth renders, its reverb and chorus included.
    void process(float* left, float* right, int frames);
    void render_click_sounds();
    void start_click(const Event& event);
    // Drops the clicks on the drum channel; only those not yet heard unless `ringing` too.
    void drop_clicks(bool ringing);
    void mix_clicks(float* left, float* right, int frames, const BlockTime& when);

    // A click handed over and heard from its frame on, until its sound is all played.
    struct ClickVoice {
        double at = 0.0; // clock reading of its first frame
        std::uint8_t velocity = 0;
        std::size_t played = 0; // frames of its sound mixed in so far
    };

    double sample_rate_;
    std::atomic<double> scheduling_delay_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    EventRing<Event, 4096> handed_over_;
    EventRing<Event, 256, Producers::one> strokes_; // the kit's, from MIDI In
    // The audio thread's own: messages waiting for their block, ordered by time (room for
    // them is made once, here, so the audio thread never allocates).
    std::vector<Event> pending_;
    // Per velocity, the click's sound, rendered before the synthesizer sounds.
    std::vector<std::vector<float>> click_sounds_;
    std::vector<ClickVoice> clicks_; // the audio thread's own, room made once
    std::int64_t rendered_ = 0; // frames rendered so far; FluidSynth's blocks start at 0
};

} // namespace tarvelo
