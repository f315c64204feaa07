#include "trainer/audio/stream/sound_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <sndfile.h>

#include "common/file_io.h"

namespace tarvelo {

namespace {

// The longest a song's file may be: a day of sound. A header claiming more is damaged.
constexpr double LONGEST_SECONDS = 24.0 * 3600.0;
constexpr int HIGHEST_RATE = 384000;
constexpr int LOWEST_RATE = 8000;
constexpr int MOST_CHANNELS = 64;
constexpr std::int64_t SCRATCH_FRAMES = 4096;

// A damaged float file may hold NaN, infinities or numbers so large that the stretch
// overflows: any of them would spoil the whole mix.
constexpr float LOUDEST = 8.0f;
float sane(float sample) {
    return std::isfinite(sample) ? std::clamp(sample, -LOUDEST, LOUDEST) : 0.0f;
}

SNDFILE* as_sndfile(void* file) {
    return static_cast<SNDFILE*>(file);
}

// Whether libsndfile's account of opening the file says the data chunk is shorter than its
// header gives ("data : 192000 (should be 64000)"), as in a WAV or AIFF file cut short: the
// library then plays what there is without a word.
bool data_cut_short(SNDFILE* file) {
    std::string log(4096, '\0');
    log.resize(static_cast<std::size_t>(
        sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()))));
    for (std::size_t at = log.find("data"); at != std::string::npos;
         at = log.find("data", at + 1)) {
        long long claimed = 0, real = 0;
        if (std::sscanf(log.c_str() + at, "data : %lld (should be %lld)", &claimed, &real) == 2) {
            return real < claimed;
        }
    }
    return false;
}

std::runtime_error problem(const std::filesystem::path& path, const std::string& reason) {
    return std::runtime_error(path_to_utf8(path.filename()) + ": " + reason);
}

} // namespace

void SoundFile::Closer::operator()(void* file) const {
    sf_close(as_sndfile(file));
}

SoundFile::SoundFile(const std::filesystem::path& path) : path_(path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw problem(path, "missing");
    }
    // Not a pipe or a device, which could keep the reader waiting for ever.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw problem(path, "not a sound file we can read");
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        const int code = sf_error(nullptr);
        throw problem(path, code == SF_ERR_UNRECOGNISED_FORMAT ? "not a sound file we can read"
                                                               : "damaged or unreadable");
    }
    file_.reset(file);
    if (info.samplerate < LOWEST_RATE || info.samplerate > HIGHEST_RATE || info.channels < 1 ||
        info.channels > MOST_CHANNELS) {
        throw problem(path, "damaged header");
    }
    if (info.frames <= 0) {
        throw problem(path, "holds no sound");
    }
    if (static_cast<double>(info.frames) / info.samplerate > LONGEST_SECONDS) {
        throw problem(path, "damaged header");
    }
    cut_short_ = data_cut_short(file);
    sample_rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames;
    scratch_.resize(static_cast<std::size_t>(SCRATCH_FRAMES * channels_));
}

SoundFile::~SoundFile() = default;

bool SoundFile::seek(std::int64_t frame) {
    frame = std::clamp<std::int64_t>(frame, 0, frames_);
    if (sf_seek(as_sndfile(file_.get()), frame, SEEK_SET) < 0) {
        failed_ = true;
        return false;
    }
    position_ = frame;
    // A break further on may not be reached this time (a loop pass before it).
    failed_ = false;
    return true;
}

std::int64_t SoundFile::read_stereo(float* stereo, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count && !failed_ && position_ < frames_) {
        const std::int64_t want = std::min({count - done, SCRATCH_FRAMES, frames_ - position_});
        const sf_count_t got = sf_readf_float(as_sndfile(file_.get()), scratch_.data(), want);
        if (got <= 0) {
            // The header promised more than the data holds, or decoding broke.
            failed_ = true;
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* in = &scratch_[static_cast<std::size_t>(i * channels_)];
            float* out = stereo + 2 * (done + i);
            out[0] = sane(in[0]);
            out[1] = sane(channels_ > 1 ? in[1] : in[0]);
        }
        done += got;
        position_ += got;
    }
    return done;
}

} // namespace tarvelo
