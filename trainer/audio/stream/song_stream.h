#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trainer/audio/stream/block_ring.h"
#include "trainer/audio/song_audio_files.h"
#include "trainer/audio/stream/stream_pipeline.h"

namespace tarvelo {

// How far the opening of a song's audio has come.
struct SongStreamStatus {
    enum class State { opening, ready, failed };
    State state = State::opening;
    bool drums = false; // ready with a drum stem of its own
};

// Reads a song's audio on a thread of its own, ahead of the audio thread: opens the files,
// then decodes, resamples and stretches the stream the event thread asks for into a ring of
// blocks that the audio thread plays from. A huge file is read a block at a time, never whole.
class SongStream {
  public:
    enum class Mode {
        own_thread, // the real thing
        pumped,     // no thread: pump() does the reader's work (tests)
    };
    static constexpr int BLOCK_FRAMES = 1024;
    static constexpr int BLOCKS = 64; // about 1.4 s at 48 kHz: far more than a period
    static constexpr int MOST_CHANNELS = 4;

    SongStream(AudioSet set, double device_rate, Mode mode);
    ~SongStream();
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    // Event thread: begin stream `id` (ids only grow), or produce nothing more.
    void request(std::uint64_t id, const StreamStart& start);
    void halt();
    SongStreamStatus status() const;
    // Why files do not play or stopped playing, each reason once.
    std::vector<std::string> take_problems();

    // Pumped mode: opens the files the first time, then acts on the latest request and fills
    // the ring.
    void pump();

    // Audio thread: where the blocks come from.
    BlockRing& ring() { return ring_; }

  private:
    void run();
    void open();
    void fill();

    AudioSet set_;
    double device_rate_;
    BlockRing ring_;
    // Reader thread only, after opening.
    std::unique_ptr<StemMix> mix_;
    std::unique_ptr<StreamPipeline> pipeline_;
    std::uint64_t stream_ = 0;
    std::int64_t next_frame_ = 0;
    bool producing_ = false;
    bool starving_ = false; // a new stream has no block in the ring yet

    mutable std::mutex mutex_; // guards what follows
    std::condition_variable wake_;
    std::optional<std::pair<std::uint64_t, StreamStart>> pending_;
    bool halt_ = false;
    bool quit_ = false;
    SongStreamStatus status_;
    std::vector<std::string> problems_;
    std::thread thread_;
};

} // namespace tarvelo
