#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo {

// One audio file read through libsndfile, frame by frame, folded to stereo.
class SoundFile {
  public:
    // Opens the file; a file that cannot be opened or holds no sound throws std::runtime_error
    // with a short reason for the status line.
    explicit SoundFile(const std::filesystem::path& path);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    double seconds() const { return static_cast<double>(frames_) / sample_rate_; }

    // Moves to frame `frame` (0 to frames()); false where the file cannot go there. A file that
    // broke while reading reads again from a place it can go to.
    bool seek(std::int64_t frame);
    // Reads up to `count` frames as interleaved stereo into `stereo` (2 x count floats): a mono
    // file on both sides, a file of more channels by its first two. Gives the frames read: fewer
    // than asked at the end, or where the data is damaged (failed() then tells).
    std::int64_t read_stereo(float* stereo, std::int64_t count);
    // The file's data ends before the length its header gives: it plays what it holds.
    bool cut_short() const { return cut_short_; }
    // The file broke while reading: its data ends before the length its header promised, or
    // decoding failed.
    bool failed() const { return failed_; }

  private:
    struct Closer {
        void operator()(void* file) const;
    };
    std::filesystem::path path_;
    std::unique_ptr<void, Closer> file_;
    int sample_rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    bool failed_ = false;
    bool cut_short_ = false;
    std::vector<float> scratch_; // the file's own channels
};

} // namespace tarvelo
