#include "trainer/audio/stream/stream_pipeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <rubberband/RubberBandStretcher.h>
#include <samplerate.h>

namespace tarvelo {

namespace {

// Sound a stretched stream may ring on after the files' end.
constexpr double TAIL_SECONDS = 0.25;
constexpr int FILE_CHUNK = 1024;

using Stretcher = RubberBand::RubberBandStretcher;

// The faster engine: a stretch at practice tempos must stay a small part of one core (the
// finer one costs about three times as much). Transients keep their attack above the range of
// musical fundamentals only: a crisp phase reset, decided over all channels at once, would
// break up the tones of the backing bus at every hit of the drum bus.
//
// The short window: an attack is placed by the frame that detects it, so it sounds off its
// chart time by its distance from that frame's centre times (1 - ratio), a sawtooth over
// where it falls between two hops. Over a beat grid the standard window's hop spreads the
// attacks over 3.4 ms of chart time at 150 % and 1.3 ms at 50 %; the short one's, half as
// long, keeps them within a millisecond of their beat from 50 to 150 %.
constexpr Stretcher::Options STRETCH_OPTIONS =
    Stretcher::OptionProcessRealTime | Stretcher::OptionEngineFaster |
    Stretcher::OptionTransientsMixed | Stretcher::OptionThreadingNever |
    Stretcher::OptionWindowShort;

// The start delay the stretcher reports is where the centre of its analysis window lands, but
// an attack is heard where the frame that detects it resets the phases: that frame lies ahead
// of the centre by this fraction of the start delay, measured from rendered clicks at 44.1, 48
// and 96 kHz (slower and faster than the chart, the engine uses different hops). The lead is
// stretched with the rest of that frame, so the discard must leave out less the slower the
// stream: without this an attack at half speed sounds 4.6 ms of chart time early, and at
// 120 % 1.4 ms late. Measured over the tempo field's range, 50 to 200 %; beyond it the engine
// picks other windows and the reported delay stands.
constexpr double ATTACK_LEAD_SLOWER = 0.41;
constexpr double ATTACK_LEAD_FASTER = 0.335;
constexpr double MOST_MEASURED_RATIO = 2.0;
constexpr double LEAST_MEASURED_RATIO = 0.5;

// A lossy codec spreads the noise of an attack that comes out of digital silence over the
// milliseconds before it (a block of the codec's transform), far below the attack. The
// stretcher's transient detector counts the share of frequency bins that rise, whatever their
// level, so out of digital silence the first faint sample of that noise already makes a
// transient: the phases are reset there, and the attack itself, an analysis frame or two on,
// is smeared over the following frames instead (at half speed its loudest frame came up to 7
// ms late). So before the stretcher the noise that leads up to an attack out of digital
// silence is taken out: where a channel has been silent (exact zeros) for SILENT_BEFORE and
// then rises within LEAD_UP to a peak of at least LOUDEST_LEAD_PEAK, the frames before the
// first one within LEAD_SHARE of that peak are made silent again. Sound that does not come out
// of digital silence is never touched, nor is anything played at the chart's speed.
constexpr double SILENT_BEFORE = 0.01;
constexpr double LEAD_UP = 0.025;
constexpr float LOUDEST_LEAD_PEAK = 0.01f; // -40 dBFS
constexpr float LEAD_SHARE = 0.125f;       // -18 dB

// The stretcher's frames that come before the stream's first.
std::int64_t discard_for(double start_delay, double ratio) {
    if (ratio > MOST_MEASURED_RATIO || ratio < LEAST_MEASURED_RATIO) {
        return std::llround(start_delay);
    }
    const double lead = (ratio > 1.0 ? ATTACK_LEAD_SLOWER : ATTACK_LEAD_FASTER) * start_delay;
    return std::llround(start_delay - (ratio - 1.0) * lead);
}

} // namespace

void StreamPipeline::SrcCloser::operator()(SRC_STATE_tag* state) const {
    src_delete(state);
}

StreamPipeline::StreamPipeline(StemMix& mix, double device_rate)
    : mix_(mix), device_rate_(device_rate), channels_(mix.has_drums() ? 4 : 2) {
    if (mix.sample_rate() != static_cast<int>(device_rate)) {
        int error = 0;
        resampler_.reset(src_new(SRC_SINC_FASTEST, channels_, &error));
        if (!resampler_) {
            throw std::runtime_error(src_strerror(error));
        }
    }
    file_frames_.resize(static_cast<std::size_t>(FILE_CHUNK * channels_));
    drums_.resize(2 * MOST_FRAMES);
    rest_.resize(2 * MOST_FRAMES);
    interleaved_.resize(static_cast<std::size_t>(MOST_FRAMES * channels_));
    planar_.assign(static_cast<std::size_t>(channels_), std::vector<float>(MOST_FRAMES));
    for (auto& channel : planar_) {
        planar_ptrs_.push_back(channel.data());
    }
    stretcher_ = std::make_unique<Stretcher>(static_cast<std::size_t>(device_rate), channels_,
                                             STRETCH_OPTIONS);
    stretcher_->setMaxProcessSize(MOST_FRAMES);
    lead_up_ = static_cast<int>(std::lround(LEAD_UP * device_rate));
    silent_before_ = std::lround(SILENT_BEFORE * device_rate);
    ahead_.resize(static_cast<std::size_t>((MOST_FRAMES + lead_up_) * channels_));
    silent_for_.resize(static_cast<std::size_t>(channels_));
}

StreamPipeline::~StreamPipeline() = default;

void StreamPipeline::begin(const StreamStart& start) {
    start_ = start;
    produced_ = 0;
    const double file_time = start.position - start.audio_offset;
    mix_.seek(std::llround(file_time * mix_.sample_rate()));
    const double end_time = static_cast<double>(mix_.frames()) / mix_.sample_rate() +
                            start.audio_offset + TAIL_SECONDS * start.speed;
    end_frame_ = std::max<std::int64_t>(
        0, std::llround((end_time - start.position) / start.speed * device_rate_));
    if (resampler_) {
        src_reset(resampler_.get());
        file_used_ = file_have_ = 0;
    }
    stretching_ = start.speed != 1.0;
    if (stretching_) {
        stretcher_->reset();
        stretcher_->setTimeRatio(1.0 / start.speed);
        // Silence ahead of the first frame, and the frames it gives discarded, so that the
        // stream's first frame is the first frame put in.
        auto pad = static_cast<std::int64_t>(stretcher_->getPreferredStartPad());
        for (auto& channel : planar_) {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
        while (pad > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(pad, MOST_FRAMES));
            stretcher_->process(planar_ptrs_.data(), n, false);
            pad -= static_cast<std::int64_t>(n);
        }
        discard_ = discard_for(static_cast<double>(stretcher_->getStartDelay()), 1.0 / start.speed);
        // The stream starts out of the silence put in ahead of it.
        std::fill(silent_for_.begin(), silent_for_.end(), silent_before_);
        ahead_frames_ = 0;
    }
}

bool StreamPipeline::produce(float* out, int count) {
    if (!stretching_) {
        pull_resampled(out, count);
    } else {
        int have = 0;
        while (have < count) {
            const int available = stretcher_->available();
            if (available > 0) {
                const int take = discard_ > 0
                                     ? static_cast<int>(std::min<std::int64_t>(available, discard_))
                                     : std::min(available, count - have);
                const auto got = static_cast<int>(stretcher_->retrieve(
                    planar_ptrs_.data(), static_cast<std::size_t>(std::min(take, MOST_FRAMES))));
                if (discard_ > 0) {
                    discard_ -= got;
                    continue;
                }
                for (int i = 0; i < got; ++i) {
                    for (int c = 0; c < channels_; ++c) {
                        out[(have + i) * channels_ + c] = planar_[c][i];
                    }
                }
                have += got;
                continue;
            }
            const int need =
                std::clamp(static_cast<int>(stretcher_->getSamplesRequired()), 256, MOST_FRAMES);
            pull_for_stretch(interleaved_.data(), need);
            for (int i = 0; i < need; ++i) {
                for (int c = 0; c < channels_; ++c) {
                    planar_[c][i] = interleaved_[static_cast<std::size_t>(i * channels_ + c)];
                }
            }
            stretcher_->process(planar_ptrs_.data(), static_cast<std::size_t>(need), false);
        }
    }
    produced_ += count;
    return produced_ < end_frame_;
}

void StreamPipeline::pull_for_stretch(float* out, int count) {
    // Frames are read LEAD_UP ahead of those handed out, so that an attack is seen coming.
    const int want = count + lead_up_;
    if (ahead_frames_ < want) {
        pull_resampled(ahead_.data() + static_cast<std::ptrdiff_t>(ahead_frames_) * channels_,
                       want - ahead_frames_);
        ahead_frames_ = want;
    }
    for (int c = 0; c < channels_; ++c) {
        auto at = [&](int i) -> float& {
            return ahead_[static_cast<std::size_t>(i * channels_ + c)];
        };
        std::int64_t& silent_for = silent_for_[static_cast<std::size_t>(c)];
        for (int i = 0; i < count; ++i) {
            if (at(i) == 0.0f) {
                ++silent_for;
                continue;
            }
            if (silent_for >= silent_before_) {
                float peak = 0.0f;
                for (int k = i; k < i + lead_up_; ++k) {
                    peak = std::max(peak, std::abs(at(k)));
                }
                if (peak >= LOUDEST_LEAD_PEAK) {
                    int k = i;
                    while (std::abs(at(k)) < LEAD_SHARE * peak) {
                        at(k++) = 0.0f;
                    }
                }
            }
            silent_for = 0;
        }
    }
    std::copy_n(ahead_.begin(), static_cast<std::ptrdiff_t>(count) * channels_, out);
    std::copy(ahead_.begin() + static_cast<std::ptrdiff_t>(count) * channels_,
              ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_frames_) * channels_,
              ahead_.begin());
    ahead_frames_ -= count;
}

void StreamPipeline::pull_resampled(float* out, int count) {
    if (!resampler_) {
        pull_file(out, count);
        return;
    }
    long made = 0;
    while (made < count) {
        if (file_used_ == file_have_) {
            pull_file(file_frames_.data(), FILE_CHUNK);
            file_used_ = 0;
            file_have_ = FILE_CHUNK;
        }
        SRC_DATA data{};
        data.data_in = file_frames_.data() + file_used_ * static_cast<std::size_t>(channels_);
        data.input_frames = static_cast<long>(file_have_ - file_used_);
        data.data_out = out + made * channels_;
        data.output_frames = count - made;
        data.src_ratio = device_rate_ / mix_.sample_rate();
        if (src_process(resampler_.get(), &data) != 0) {
            // Cannot happen with a valid ratio; silence rather than a stuck stream.
            std::fill(out + made * channels_, out + static_cast<long>(count) * channels_, 0.0f);
            return;
        }
        file_used_ += static_cast<std::size_t>(data.input_frames_used);
        made += data.output_frames_gen;
    }
}

void StreamPipeline::pull_file(float* out, int count) {
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, MOST_FRAMES);
        mix_.read(drums_.data(), rest_.data(), n);
        float* to = out + static_cast<std::ptrdiff_t>(done) * channels_;
        for (int i = 0; i < n; ++i) {
            if (channels_ == 4) {
                to[4 * i] = drums_[2 * i];
                to[4 * i + 1] = drums_[2 * i + 1];
                to[4 * i + 2] = rest_[2 * i];
                to[4 * i + 3] = rest_[2 * i + 1];
            } else {
                to[2 * i] = drums_[2 * i] + rest_[2 * i];
                to[2 * i + 1] = drums_[2 * i + 1] + rest_[2 * i + 1];
            }
        }
        done += n;
    }
}

} // namespace tarvelo
