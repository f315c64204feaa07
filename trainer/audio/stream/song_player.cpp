/*
 * Adds a song's stream from the ring to the output. For each call, render() takes a new cue if
 * there is one, sets the gain slopes, adds the start of the replaced stream as it fades out, and
 * then the cue's own stream. Both go through add_stream(), which also gives blocks back to the
 * ring. Gains and frame count move on only after the call's frames have used them.
 */
#include "trainer/audio/stream/song_player.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

namespace {

// A cut between two places of the audio is faded this long, so that it does not click.
constexpr double FADE_SECONDS = 0.005;
// The volume and the drum mute reach a new setting in this time.
constexpr double GLIDE_SECONDS = 0.010;

float move_towards(float from, float to, float most) {
    return from + std::clamp(to - from, -most, most);
}

} // namespace

SongPlayer::SongPlayer(BlockRing& ring, double device_rate)
    : ring_(ring), device_rate_(device_rate) {}

void SongPlayer::glide(int frames) {
    // At 48 kHz a full swing from 0 to 1 takes 480 frames, so a call of 120 frames moves a gain by
    // at most 0.25.
    const float per_frame = static_cast<float>(1.0 / (GLIDE_SECONDS * device_rate_));
    const float most = per_frame * static_cast<float>(frames);
    const float volume = move_towards(volume_now_, volume_.load(std::memory_order_relaxed), most);
    const float drums =
        move_towards(drums_now_, drums_muted_.load(std::memory_order_relaxed) ? 0.0f : 1.0f, most);
    // Only the slope is set here: volume_now_ stays the gain of the call's first frame until
    // render() moves it on. Needs frames above zero.
    volume_step_ = (volume - volume_now_) / static_cast<float>(frames);
    drums_step_ = (drums - drums_now_) / static_cast<float>(frames);
}

void SongPlayer::render(float* left, float* right, int frames, const BlockTime& when) {
    if (frames <= 0) {
        return;
    }
    PlayCue incoming;
    if (cues_.take(incoming)) {
        if (cue_.playing && placed_) {
            fading_ = cue_.id;
            fading_next_ = next_;
        }
        cue_ = incoming;
        placed_ = false;
        ended_ = false;
    }
    glide(frames);
    const int fade_frames =
        std::min(frames, static_cast<int>(std::lround(FADE_SECONDS * device_rate_)));
    // The old stream must go first, because add_stream() for the new one releases older blocks it
    // meets. Id 0 means nothing is fading.
    if (fading_ != 0) {
        add_stream(fading_, fading_next_, left, right, fade_frames, {1.0f, 0.0f, fade_frames});
        fading_ = 0;
    }
    if (cue_.playing) {
        Fade fade;
        if (!placed_) {
            const double position = cue_.timing.position(when.heard_at(0));
            // Chart time becomes a frame of the stream: 0.5 s past stream_start at speed 0.5 and
            // 48 kHz gives 0.5 * 48000 / 0.5 = 48000. Ahead of stream_start it is negative.
            next_ = std::llround((position - cue_.stream_start) * device_rate_ / cue_.speed);
            placed_ = true;
            fade = {0.0f, 1.0f, fade_frames};
        }
        const int there = add_stream(cue_.id, next_, left, right, frames, fade);
        // Silence ahead of frame 0 is not a miss: with next_ at -100 and 256 frames, 156 are
        // expected.
        const std::int64_t before_start = std::clamp<std::int64_t>(-next_, 0, frames);
        if (!ended_ && there < frames - before_start) {
            missed_.fetch_add(frames - before_start - there, std::memory_order_relaxed);
        }
        anchors_.put({cue_.id, when.heard_at(0),
                      cue_.stream_start + static_cast<double>(next_) * cue_.speed / device_rate_});
        // Missing frames count too, so blocks that come late are dropped as past and the song
        // keeps its place in time.
        next_ += frames;
    }
    volume_now_ += volume_step_ * static_cast<float>(frames);
    drums_now_ += drums_step_ * static_cast<float>(frames);
}

int SongPlayer::add_stream(std::uint64_t stream, std::int64_t first, float* left, float* right,
                           int count, Fade fade) {
    int there = 0;
    int i = 0;
    while (i < count) {
        const StreamBlock* block = ring_.readable();
        if (block == nullptr || block->stream > stream) {
            break;
        }
        const std::int64_t want = first + i;
        if (block->stream < stream || block->first + block->frames <= want) {
            // A last block dropped unheard still ends the stream; otherwise the silence after it
            // would count as missed.
            ended_ = ended_ || (block->stream == cue_.id && block->last);
            ring_.release();
            continue;
        }
        if (block->first > want) {
            // Before the stream's first frame: silence.
            i += static_cast<int>(std::min<std::int64_t>(block->first - want, count - i));
            continue;
        }
        const int from = static_cast<int>(want - block->first);
        const int n = std::min(block->frames - from, count - i);
        const int channels = block->channels;
        const float* data = block->data.data() + static_cast<std::ptrdiff_t>(from) * channels;
        for (int k = 0; k < n; ++k, data += channels) {
            const int at = i + k;
            const float gain = fade.at(at) * (volume_now_ + volume_step_ * static_cast<float>(at));
            if (channels == 4) {
                const float drums = drums_now_ + drums_step_ * static_cast<float>(at);
                left[at] += gain * (drums * data[0] + data[2]);
                right[at] += gain * (drums * data[1] + data[3]);
            } else {
                left[at] += gain * data[0];
                right[at] += gain * data[1];
            }
        }
        i += n;
        there += n;
        // A partly used block stays for the next call: 1024 frames read 256 at a time are released
        // by the fourth.
        if (from + n == block->frames) {
            if (block->last && stream == cue_.id) {
                ended_ = true;
            }
            ring_.release();
        }
    }
    return there;
}

} // namespace tarvelo
