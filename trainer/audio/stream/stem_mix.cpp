/*
 * Opens a song's stems, keeps those that match a reference stem in rate and length, and sums them
 * into a drum bus and a bus for the rest. The constructor settles which stems play; after that
 * seek() sets one common position and read() moves all stems on from it together. Reasons for
 * stems left out and for damage met while reading are gathered in separate lists.
 */
#include "trainer/audio/stream/stem_mix.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "common/file_io.h"

namespace tarvelo {

namespace {

// Stems of one song end within this much of each other: encoders pad the ends differently.
constexpr double LENGTH_TOLERANCE_SECONDS = 1.0;
constexpr std::int64_t SCRATCH_FRAMES = 4096;

std::string file_name(const SoundFile& file) {
    return path_to_utf8(file.path().filename());
}

// The stem the most others agree with in sample rate and length (the longer on a tie): the
// one a stem of another rate or length is told apart from.
std::size_t reference_stem(const std::vector<std::unique_ptr<SoundFile>>& files) {
    // Each stem also agrees with itself. With equal rates and lengths of 180, 180.5 and 181.2 s
    // the counts are 2, 3 and 2, so the middle one is chosen and all three stay.
    std::size_t best = 0;
    int best_agree = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        int agree = 0;
        for (const auto& other : files) {
            agree += other->sample_rate() == files[i]->sample_rate() &&
                     std::abs(other->seconds() - files[i]->seconds()) <= LENGTH_TOLERANCE_SECONDS;
        }
        if (agree > best_agree ||
            (agree == best_agree && files[i]->frames() > files[best]->frames())) {
            best = i;
            best_agree = agree;
        }
    }
    return best;
}

} // namespace

StemMix::StemMix(const AudioSet& set) {
    std::vector<std::unique_ptr<SoundFile>> files;
    std::vector<bool> drums;
    for (const AudioStem& stem : set.stems) {
        try {
            files.push_back(std::make_unique<SoundFile>(stem.path));
            // Reached only if the file opened, which keeps drums[i] matched to files[i].
            drums.push_back(stem.drums);
        } catch (const std::exception& e) {
            problems_.push_back(e.what());
        }
    }
    if (files.empty()) {
        return;
    }
    const std::size_t ref = reference_stem(files);
    // Refers to the file itself, not to its pointer, so it stays valid when files[ref] is moved
    // into stems_ below.
    const SoundFile& reference = *files[ref];
    sample_rate_ = reference.sample_rate();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SoundFile& file = *files[i];
        if (file.sample_rate() != reference.sample_rate()) {
            problems_.push_back(file_name(file) + ": another sample rate than " +
                                file_name(reference));
        } else if (std::abs(file.seconds() - reference.seconds()) > LENGTH_TOLERANCE_SECONDS) {
            problems_.push_back(file_name(file) + ": another length than " + file_name(reference));
        } else {
            if (file.cut_short()) {
                problems_.push_back(file_name(file) + ": damaged, ends early");
            }
            // The stems kept share one sample rate, so their frame counts compare directly.
            frames_ = std::max(frames_, file.frames());
            stems_.push_back({std::move(files[i]), drums[i], false});
        }
    }
    scratch_.resize(2 * SCRATCH_FRAMES);
}

StemMix::~StemMix() = default;

bool StemMix::has_drums() const {
    return std::any_of(stems_.begin(), stems_.end(), [](const Stem& s) { return s.drums; });
}

void StemMix::seek(std::int64_t frame) {
    position_ = frame;
    for (Stem& stem : stems_) {
        // A failed seek needs no check here: the file marks itself failed, reads as silence, and
        // read() reports it.
        stem.file->seek(std::max<std::int64_t>(frame, 0));
    }
}

bool StemMix::read(float* drums, float* rest, std::int64_t count) {
    std::fill(drums, drums + 2 * count, 0.0f);
    std::fill(rest, rest + 2 * count, 0.0f);
    // Silence before the start.
    const std::int64_t lead = std::clamp<std::int64_t>(-position_, 0, count);
    // With position_ at -100 and count 256, lead is 100 and 156 frames come from the files. A call
    // wholly before the start counts as sounding, since the stems are still to come.
    bool sounding = position_ + count <= 0;
    for (Stem& stem : stems_) {
        float* bus = stem.drums ? drums : rest;
        for (std::int64_t done = lead; done < count;) {
            const std::int64_t want = std::min(count - done, SCRATCH_FRAMES);
            const std::int64_t got = stem.file->read_stereo(scratch_.data(), want);
            for (std::int64_t i = 0; i < 2 * got; ++i) {
                bus[2 * done + i] += scratch_[static_cast<std::size_t>(i)];
            }
            done += got;
            // A short read means the stem ended or broke; the rest of its share stays the silence
            // filled in above.
            if (got < want) {
                break;
            }
        }
        // The mark outlives seek(), so a stem that breaks again in a later pass is not reported
        // twice.
        if (stem.file->failed() && !stem.reported) {
            stem.reported = true;
            read_problems_.push_back(file_name(*stem.file) + ": damaged, ends early");
        }
        // One healthy stem with frames left keeps the mix going; a broken one does not, whatever
        // length its header gives.
        sounding = sounding || (!stem.file->failed() && position_ + count < stem.file->frames());
    }
    position_ += count;
    return sounding;
}

std::vector<std::string> StemMix::take_read_problems() {
    return std::exchange(read_problems_, {});
}

} // namespace tarvelo
