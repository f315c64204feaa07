// A song's recording played stretched through a private JACK server, as the trainer plays it:
// its reader thread, the built-in synthesizer's JACK output and the play position that follows
// the audio. What the output sends is recorded by a JACK client of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/audio/audio_helpers.h"
#include "tests/audio/jack_recorder.h"
#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"
#include "tests/midi_io/jack_rig.h"
#include "tests/support/temp_dir.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/midi_io/system_probe.h"

namespace tarvelo::testing {
namespace {

// The clicks of a beat grid are heard where the position that strokes are judged by puts
// their beats, slower and faster than the chart, at the period the trainer asks for. How
// closely a stretch keeps each click on its beat is the memory tests' (a millisecond); on a
// machine as busy as a test run, the dummy driver's periods themselves wander by a few, so
// what this holds is the real path's own share: the latency the port reports, the periods
// carried over to the trainer's clock, where the audio is placed and followed.
TEST(JackSongAudio, AStretchedRecordingsClicksStayOnTheirBeats) {
    if (!JackServer::installed()) {
        GTEST_SKIP() << "jackd not found: install jackd2 to run the JACK integration tests";
    }
    quiet_midi_system_libraries();
    JackServer server(DEFAULT_AUDIO_PERIOD);
    ASSERT_TRUE(server.ready()) << "the JACK server " << server.name() << " did not start";

    TempDir dir;
    std::vector<double> beats;
    for (double t = 0.5; t < 3.5; t += 60.0 / 107.0) {
        beats.push_back(t);
    }
    write_sound(dir.path() / "Clicks.wav", WAV, 48000, 1, clicks(4.0, 48000, beats));
    touch(dir.path() / "Clicks.mid");

    auto console = [](const std::string&) {};
    SynthEngine engine({TEST_SOUNDFONT, DEFAULT_AUDIO_PERIOD, "/"}, console);
    JsonStore prefs(dir.path() / "prefs.json", console);
    SteadyClock clock;
    TrainerAudio audio(engine, prefs, clock);
    audio.open_song_audio(dir.path() / "Clicks.mid", "Clicks", 0.0);
    ASSERT_NE(audio.song_audio(), nullptr);
    while (audio.song_audio()->status().state == SongStreamStatus::State::opening) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const AudioFormat format = *engine.format();
    ASSERT_EQ(format.driver, "JACK");
    JackRecorder recorder("Tarvelo Synth:left", 8.0);

    for (const double speed : {0.7, 1.5}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        const JudgedTimings judged = play_recorded(audio, clock, recorder, speed, 0.3, 3.6);
        const std::vector<float> samples = recorder.samples();
        const auto rate = static_cast<std::int64_t>(recorder.rate());
        const auto heard = peaks(samples, 0.1f, rate / 10, rate / 20);
        // Heard after the latency the server reports once the connections have settled.
        const double latency = recorder.playback_latency();
        // A machine too busy for the reader thread or the recording client loses a click now
        // and then; what is heard must still lie on its beat.
        ASSERT_GE(heard.size(), beats.size() / 2);
        ASSERT_LE(heard.size(), beats.size());
        double mean = 0.0;
        for (const auto frame : heard) {
            const double at = recorder.rendered_at(static_cast<std::size_t>(frame)) + latency;
            const double position = judged.position(at);
            mean += (position - nearest_beat(beats, position)) / static_cast<double>(heard.size());
        }
        EXPECT_NEAR(mean, 0.0, 0.003);
    }
}

} // namespace
} // namespace tarvelo::testing
