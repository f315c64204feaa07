/*
 * Plays a recording in step with the chart by giving the reader, the player and the sync one
 * shared cue id per play. Anchors come back from the player through position() into the sync,
 * which drops those of another cue and then supplies the play position.
 */
#include "trainer/audio/stream/song_audio.h"

#include <algorithm>
#include <utility>

namespace tarvelo {

namespace {

// What Rubber Band stretches well; the trainer's tempo field stays within 50 to 200 %.
constexpr double SLOWEST = 0.25;
constexpr double FASTEST = 4.0;

} // namespace

// The player is built on the stream's ring, so stream_ must stay declared before player_.
SongAudio::SongAudio(AudioSet set, double device_rate, const Clock& clock, SongStream::Mode mode)
    : clock_(clock), stream_(std::move(set), device_rate, mode),
      player_(stream_.ring(), device_rate) {}

void SongAudio::play(const PlayTiming& timing) {
    // The range test is negated so that a NaN speed stops too.
    if (!timing.start_ts || !(timing.speed >= SLOWEST && timing.speed <= FASTEST) ||
        status().state == SongStreamStatus::State::failed) {
        stop();
        return;
    }
    timing_ = timing;
    const std::uint64_t id = next_cue_++;
    const double start = timing.position(clock_.now());
    // The reader first, so that the player never waits for a stream nobody asked for.
    stream_.request(id, {start, timing.speed, audio_offset_});
    player_.cue({id, true, timing, start, timing.speed});
    sync_.cue(id, timing);
}

void SongAudio::stop() {
    // With no start time kept, a later set_audio_offset() only stores its value and does not
    // restart the audio.
    timing_ = {};
    const std::uint64_t id = next_cue_++;
    stream_.halt();
    player_.cue({id, false, {}, 0.0, 1.0});
    sync_.clear();
}

void SongAudio::set_audio_offset(double seconds) {
    audio_offset_ = seconds;
    if (timing_.start_ts) {
        play(timing_);
    }
}

void SongAudio::set_volume(double volume) {
    player_.set_volume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

double SongAudio::position(const PlayTiming& timing, double now) {
    AudioAnchor anchor;
    // Added before following() is asked, so a cue's first anchor can already count in this call.
    if (player_.take_anchor(anchor)) {
        sync_.add(anchor);
    }
    return following() ? sync_.position(now) : timing.position(now);
}

bool SongAudio::following() const {
    return sync_.following() && status().state == SongStreamStatus::State::ready;
}

} // namespace tarvelo
