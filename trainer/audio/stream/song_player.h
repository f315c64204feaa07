#pragma once

#include <atomic>
#include <cstdint>

#include "trainer/audio/device/audio_source.h"
#include "trainer/audio/stream/audio_sync.h"
#include "trainer/audio/stream/block_ring.h"
#include "trainer/audio/stream/mailbox.h"
#include "trainer/base/play_timing.h"

namespace tarvelo {

// A play instruction from the event thread: which stream plays, from where, at what speed.
struct PlayCue {
    std::uint64_t id = 0;
    bool playing = false;
    PlayTiming timing;         // the play position for a clock reading
    double stream_start = 0.0; // chart time of the stream's first frame
    double speed = 1.0;        // chart seconds per second of the stream
};

// Plays a song's recording from the blocks of its stream, as one of the sources the audio
// output mixes. At the first block of a cue it places the stream where the timing says the
// play position will be when that block is heard; from then on it counts frames, so the audio
// runs by the sound card's clock and tells, block by block, which chart time is heard when.
// Volume and the drum mute glide over a few milliseconds; a new cue cross-fades from the old
// stream. Every change arrives without a lock; render() neither waits nor allocates.
class SongPlayer final : public AudioSource {
  public:
    SongPlayer(BlockRing& ring, double device_rate);

    // Event thread.
    void cue(const PlayCue& cue) { cues_.put(cue); }
    void set_volume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    void set_drums_muted(bool muted) { drums_muted_.store(muted, std::memory_order_relaxed); }
    // The latest block rendered of a cue's stream: true when a new one came.
    bool take_anchor(AudioAnchor& anchor) { return anchors_.take(anchor); }
    // Frames of a playing stream that were not ready in time and sounded as silence.
    std::int64_t missed_frames() const { return missed_.load(std::memory_order_relaxed); }

    // Audio thread.
    void render(float* left, float* right, int frames, const BlockTime& when) override;

  private:
    // A fade over the first frames of a call: from `from` to `to` over `frames`, then `to`.
    struct Fade {
        float from = 1.0f, to = 1.0f;
        int frames = 0;
        float at(int i) const { return i >= frames ? to : from + (to - from) * i / frames; }
    };
    // Adds frames [first, first + count) of stream `stream` into the output, faded; drops the
    // blocks of older streams and of frames already past. Gives the frames that were there.
    int add_stream(std::uint64_t stream, std::int64_t first, float* left, float* right, int count,
                   Fade fade);
    // The volume and the drums' gain for this call, gliding towards what the event thread
    // last set.
    void glide(int frames);

    BlockRing& ring_;
    double device_rate_;
    Mailbox<PlayCue> cues_;
    Mailbox<AudioAnchor> anchors_;
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> drums_muted_{false};
    std::atomic<std::int64_t> missed_{0};

    // Audio thread only.
    PlayCue cue_;
    bool placed_ = false;      // the cue's stream has its frame count
    std::int64_t next_ = 0;    // the stream's frame heard next
    bool ended_ = false;       // the stream's last block has played
    std::uint64_t fading_ = 0; // a stream fading out at the start of this call
    std::int64_t fading_next_ = 0;
    float volume_now_ = 1.0f;
    float drums_now_ = 1.0f;
    float drums_step_ = 0.0f, volume_step_ = 0.0f; // per frame within the current call
};

} // namespace tarvelo
