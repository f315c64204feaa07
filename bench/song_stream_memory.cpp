// Streams a song's audio file of the given length from start to end through the reader and
// the player, rendering to a buffer that is thrown away, so that /usr/bin/time -v can tell the
// largest resident memory (scripts/measure-song-audio-memory.sh). The file is written first,
// a second at a time.
//   song_stream_memory MINUTES FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/song_sound.h"
#include "trainer/audio/stream/song_audio.h"

namespace {

// The clock of the card that renders: only the reader's work is measured.
class CardClock final : public tarvelo::Clock {
  public:
    double now() const override { return t; }
    double t = 0.0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: song_stream_memory MINUTES FOLDER\n");
        return 2;
    }
    constexpr int RATE = 48000;
    constexpr int PERIOD = 256;
    const double seconds = std::atof(argv[1]) * 60.0;
    const std::filesystem::path file = std::filesystem::path(argv[2]) / "song.wav";
    tarvelo::bench::write_song_sound(file, seconds, RATE);

    CardClock clock;
    tarvelo::SongAudio audio(tarvelo::AudioSet{{{file, "song", false}}}, RATE, clock,
                             tarvelo::SongStream::Mode::pumped);
    audio.pump();
    tarvelo::PlayTiming timing;
    timing.start_ts = 0.0;
    audio.play(timing);
    std::vector<float> left(PERIOD), right(PERIOD);
    double loudest = 0.0;
    for (std::int64_t frame = 0; frame < static_cast<std::int64_t>(seconds * RATE);
         frame += PERIOD) {
        clock.t = static_cast<double>(frame) / RATE;
        audio.pump();
        std::fill(left.begin(), left.end(), 0.0f);
        tarvelo::BlockTime when;
        when.clock = clock.t;
        audio.source().render(left.data(), right.data(), PERIOD, when);
        for (float s : left) {
            loudest = std::max(loudest, static_cast<double>(std::abs(s)));
        }
    }
    std::printf("streamed %.0f s (%.0f MB of file), loudest sample %.2f, frames missed %lld\n",
                seconds, static_cast<double>(std::filesystem::file_size(file)) / 1e6, loudest,
                static_cast<long long>(audio.player().missed_frames()));
    std::filesystem::remove(file);
    return 0;
}
