#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trainer/audio/song_audio_files.h"
#include "trainer/audio/stream/sound_file.h"

namespace tarvelo {

// A song's audio files opened together and read as two stereo buses at the files' own sample
// rate: the drum stems, and everything else. Stems that cannot play with the others are left
// out with a reason; a set of which nothing can play has no stems at all.
class StemMix {
  public:
    // Opens every file of the set (this reads the files' headers: not for the audio thread).
    explicit StemMix(const AudioSet& set);
    ~StemMix();
    StemMix(const StemMix&) = delete;
    StemMix& operator=(const StemMix&) = delete;

    bool playable() const { return !stems_.empty(); }
    bool has_drums() const;
    int sample_rate() const { return sample_rate_; }
    std::int64_t frames() const { return frames_; } // the longest stem's
    // Why files of the set do not play ("guitar.ogg: another sample rate"), one a line.
    const std::vector<std::string>& problems() const { return problems_; }

    // Moves to `frame`, which may lie before the start (silence until frame 0) or past the end.
    void seek(std::int64_t frame);
    // The next `count` frames, interleaved stereo, into drums and rest (2 x count floats each):
    // silence before the start and after each stem's end. Gives false once every stem has
    // ended (the frames are still written, as silence).
    bool read(float* drums, float* rest, std::int64_t count);
    // Reasons found while reading (a stem whose data broke off), taken once.
    std::vector<std::string> take_read_problems();

  private:
    struct Stem {
        std::unique_ptr<SoundFile> file;
        bool drums = false;
        bool reported = false;
    };
    std::vector<Stem> stems_;
    std::vector<std::string> problems_;
    std::vector<std::string> read_problems_;
    std::vector<float> scratch_;
    int sample_rate_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
};

} // namespace tarvelo
