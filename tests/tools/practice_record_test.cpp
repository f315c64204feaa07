// From the stroke to the printed history: a play-through with the snare 40 ms late and the kick
// on time, recorded by the trainer into its history file at Stop, comes out of
// `tarvelo-cli history` with those figures; the settings file is what it is without a history.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "tests/tools/cli_run.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {
namespace {

// A play-through of 24 notes, the snares 40 ms late; the settings file it leaves.
std::string play_and_stop(Harness& h, PracticeStore* store) {
    h.put_settings(R"({"tempo": 100, "zz": "kept", "preroll_sec": 0.0})");
    std::vector<NoteSpec> notes;
    for (int i = 0; i < 24; ++i) {
        notes.push_back({1.0 + 0.25 * i, i % 3 == 0 ? 36 : 38});
    }
    h.put_song("groove.mid", song_of(notes));
    App app(AppEnv{h.dir.dirs(), h.clock, h.scheduler, h.ports, h.host, &h.output, store});
    app.choose_song("groove.mid");
    app.load_song();
    app.start();
    for (const NoteEvent& ev : app.song().chart->events) {
        app.evq().put(HitEvent{"hit", ev.note,
                               *app.timing().start_ts + ev.t + (ev.note == 38 ? 0.040 : 0.0)});
    }
    h.tick();
    EXPECT_EQ(app.suggest_correction().ms, 40);
    app.stop();
    return h.read_settings();
}

TEST(PracticeRecord, AStoppedPlayThroughReachesTheHistoryCommand) {
    Harness without;
    const std::string plain_settings = play_and_stop(without, nullptr);

    Harness h;
    const std::filesystem::path file = h.dir.path() / "Tarvelo-history.sqlite";
    std::vector<std::string> console;
    std::string settings;
    {
        HistoryDb history(file, [&](const std::string& line) { console.push_back(line); });
        settings = play_and_stop(h, &history);
    }
    EXPECT_TRUE(console.empty());
    EXPECT_EQ(settings, plain_settings) << "the settings file keeps its form, byte for byte";

    const cli_test::CliRun run = cli_test::run_captured(
        "'" + path_to_utf8(std::filesystem::path(TARVELO_BIN_DIR) / "tarvelo-cli") +
            "' history --db '" + path_to_utf8(file) + "'",
        h.dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto printed = nlohmann::json::parse(run.out);
    ASSERT_EQ(printed.size(), 1u);
    const auto& result = printed[0];
    EXPECT_EQ(result["song"], "groove.mid");
    EXPECT_EQ(result["perfect"], 8);
    EXPECT_EQ(result["great"], 16);
    EXPECT_EQ(result["accuracy"], 100.0);
    EXPECT_EQ(result["correction_ms"], 0);
    EXPECT_NEAR(result["lanes"]["Snare"]["mean_ms"].get<double>(), 40.0, 0.01);
    EXPECT_NEAR(result["lanes"]["Kick"]["mean_ms"].get<double>(), 0.0, 0.01);
    EXPECT_EQ(result["lanes"]["Snare"]["count"], 16);
}

} // namespace
} // namespace tarvelo::testing
