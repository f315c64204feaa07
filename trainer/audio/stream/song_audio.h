#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trainer/audio/stream/audio_sync.h"
#include "trainer/audio/song_audio_files.h"
#include "trainer/audio/stream/song_player.h"
#include "trainer/audio/stream/song_stream.h"
#include "trainer/base/clock.h"
#include "trainer/base/play_timing.h"

namespace tarvelo {

// A song's recording as the event thread sees it: the one door through which the transport
// plays it with the chart, and through which the frame tick and the judging learn the play
// position, which follows the audio while it plays. Made for one song; the files open on the
// reader thread, so making it never waits.
//
// The transport calls play() whenever the timing changes (Start, a loop pass, a tempo change,
// an offset change) and stop() on Stop; everything else is the tick's position().
class SongAudio {
  public:
    SongAudio(AudioSet set, double device_rate, const Clock& clock,
              SongStream::Mode mode = SongStream::Mode::own_thread);

    // What the audio output mixes in. It lives as long as this object: the output must have
    // let go of it (no render() running or to come) before this object goes. Its frames are
    // at the device rate given here; an output reopened at another rate needs a new object.
    AudioSource& source() { return player_; }

    SongStreamStatus status() const { return stream_.status(); }
    // Short reasons for the status line ("drums.ogg: damaged, ends early"), each once.
    std::vector<std::string> take_problems() { return stream_.take_problems(); }

    // Plays from where the timing puts the play position: silence before the song's start,
    // and a stretch where the speed is not 1. Without a start time it stops.
    void play(const PlayTiming& timing);
    void stop();
    // Chart time at which the audio file's first frame sounds: positive when the audio starts
    // after the MIDI's zero (its first beat comes later than the chart's), negative when its
    // first seconds are skipped. Takes effect at once while playing. A song folder's delay (the
    // audio running delay_ms ahead of the chart) is an offset of -delay_ms / 1000, to which
    // the user's own offset for the song adds.
    void set_audio_offset(double seconds);
    double audio_offset() const { return audio_offset_; }
    void set_volume(double volume);
    void set_drums_muted(bool muted) { player_.set_drums_muted(muted); }

    // The play position at clock reading `now` (the tick's, or a stroke's time stamp): where
    // the audio is while it plays, the timing's own where it does not.
    double position(const PlayTiming& timing, double now);
    // Whether position() follows the audio: it plays, and the files opened well.
    bool following() const;
    // The timing whose position follows the audio, for what goes by the timing alone (the
    // output scheduler's plan); the given one where the audio is not followed.
    PlayTiming timing(const PlayTiming& timing) const {
        return following() ? sync_.timing() : timing;
    }

    // Pumped mode: the reader's work, done now.
    void pump() { stream_.pump(); }
    const SongPlayer& player() const { return player_; }

  private:
    const Clock& clock_;
    SongStream stream_;
    SongPlayer player_;
    AudioSync sync_;
    PlayTiming timing_;
    std::uint64_t next_cue_ = 1;
    double audio_offset_ = 0.0;
};

} // namespace tarvelo
