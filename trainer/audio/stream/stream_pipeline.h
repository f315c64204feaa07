#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "trainer/audio/stream/stem_mix.h"

namespace RubberBand {
class RubberBandStretcher;
}
struct SRC_STATE_tag;

namespace tarvelo {

// Where a stream of a song's audio begins and how fast it runs.
struct StreamStart {
    double position = 0.0;     // chart time heard at the stream's first frame; may be negative
    double speed = 1.0;        // chart seconds per second of sound (0.5 to 2.0)
    double audio_offset = 0.0; // chart time at which the audio file's first frame sounds
    friend bool operator==(const StreamStart&, const StreamStart&) = default;
};

// Turns the stems into frames at the device's sample rate and the play speed, one stream at a
// time: the files read from the stream's chart time, resampled where their rate differs from
// the device's, and stretched in time without a change of pitch where the speed is not 1.
// Frame j of a stream sounds chart time position + j x speed / device rate. Runs on the
// reader thread; nothing here is for the audio thread.
class StreamPipeline {
  public:
    // Up to this many frames are produced in one call.
    static constexpr int MOST_FRAMES = 4096;

    StreamPipeline(StemMix& mix, double device_rate);
    ~StreamPipeline();
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;

    // Two channels (the whole mix) or four (the drums' left and right, then the rest's).
    int channels() const { return channels_; }
    void begin(const StreamStart& start);
    // The stream's next `count` frames (at most MOST_FRAMES), interleaved. Gives false once the
    // stream holds only silence from here on; the frames are written all the same.
    bool produce(float* out, int count);

  private:
    // The next `count` frames at the device rate as the stretcher takes them, interleaved: the
    // lead-up to an attack out of silence made silent.
    void pull_for_stretch(float* out, int count);
    // The next `count` frames at the device rate, before stretching, interleaved.
    void pull_resampled(float* out, int count);
    // The next `count` frames at the files' rate, interleaved.
    void pull_file(float* out, int count);

    StemMix& mix_;
    double device_rate_;
    int channels_;
    StreamStart start_;
    std::int64_t produced_ = 0;
    std::int64_t end_frame_ = 0; // from here on the stream is silent

    struct SrcCloser {
        void operator()(SRC_STATE_tag* state) const;
    };
    std::unique_ptr<SRC_STATE_tag, SrcCloser> resampler_; // only where the rates differ
    std::vector<float> file_frames_;                      // the files' frames not yet resampled
    std::size_t file_used_ = 0;
    std::size_t file_have_ = 0;
    std::vector<float> drums_, rest_;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    bool stretching_ = false;
    std::int64_t discard_ = 0; // the stretcher's frames that come before the stream's first
    std::vector<float> interleaved_;
    std::vector<std::vector<float>> planar_;
    std::vector<float*> planar_ptrs_;
    std::vector<float> ahead_; // frames read ahead of those the stretcher has had
    int ahead_frames_ = 0;
    int lead_up_ = 0;
    std::int64_t silent_before_ = 0;
    std::vector<std::int64_t> silent_for_; // per channel: silent frames handed out up to now
};

} // namespace tarvelo
