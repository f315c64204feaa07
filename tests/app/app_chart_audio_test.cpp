// A song folder's recording through the App, rendered to memory: it plays from the folder with
// the chart, ahead of it by song.ini's delay.
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "tests/app/own_audio_rig.h"
#include "tests/audio/offline_card.h"
#include "tests/audio/sound_fixtures.h"

namespace tarvelo::testing {
namespace {

TEST(ChartSongRecording, PlaysFromTheFolderAheadOfTheChartBySongIniDelay) {
    OwnAudioRig rig;
    rig.h.ports.outputs = {"Synth"};
    rig.h.put_settings(R"({"out_port": "Synth", "led_enabled": false, "preroll_sec": 0.5})");
    const auto folder = rig.h.dir.dirs().mid_dir / "band";
    std::filesystem::create_directories(folder);
    write_file_bytes(folder / "notes.chart",
                     std::string("[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 120000\n}\n"
                                 "[ExpertDrums]\n{\n384 = N 1 0\n1152 = N 1 0\n}\n"));
    write_file_bytes(folder / "song.ini", std::string("[song]\nname = Band\ndelay = 250\n"));
    // Clicks at 1.25 and 3.25 s of the recording: 1.0 and 3.0 s of the chart.
    write_sound(folder / "song.wav", WAV, static_cast<int>(RATE), 1,
                clicks(5.0, static_cast<int>(RATE), {1.25, 3.25}));
    App& app = rig.start();
    app.choose_song("band");
    app.load_song();
    ASSERT_EQ(app.song().source, folder);
    ASSERT_NE(rig.audio.song_audio(), nullptr) << app.fields().status_var.get();
    rig.run_for(0.05);
    app.start();
    const PlayTiming timing = app.timing();
    rig.run_for(0.5 + 3.5);

    const std::vector<float>& left = rig.output->left();
    std::vector<double> heard;
    for (std::int64_t frame : onsets(left, 0.1f, 4800)) {
        heard.push_back(timing.position(rig.output_start + static_cast<double>(frame) / RATE));
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[0], 1.0, 0.005);
    EXPECT_NEAR(heard[1], 3.0, 0.005);
}

} // namespace
} // namespace tarvelo::testing
