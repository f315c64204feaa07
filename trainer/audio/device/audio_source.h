#pragma once

namespace tarvelo {

// Where one block of audio frames stands in time, on the trainer's one monotonic clock.
struct BlockTime {
    // Clock reading (seconds) at which the block's first frame is being rendered: the start of
    // the audio period, smoothed so that callback jitter does not move it.
    double clock = 0.0;
    // Seconds from rendering a frame to hearing it, as the audio driver reports it.
    double output_latency = 0.0;
    double sample_rate = 48000.0;

    // The clock reading at which frame `frame` of this block is heard.
    double heard_at(int frame) const { return clock + output_latency + frame / sample_rate; }
};

// Something that sounds through the trainer's own audio output: the built-in synthesizer, a
// song's recording. render() runs on the audio thread: it adds its frames into the two
// channels (which hold what earlier sources rendered), never waits for a lock the event thread
// may hold, and never allocates.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual void render(float* left, float* right, int frames, const BlockTime& when) = 0;
};

} // namespace tarvelo
