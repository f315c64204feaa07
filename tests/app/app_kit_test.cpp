// The kit through the App: the kit file read at start and written on change, strokes read
// through the active kit's map, none judged while the Kit window is open, and the dynamics of
// each graded kit stroke against how hard its note was meant.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/song_builder.h"
#include "tests/support/harness.h"
#include "trainer/settings/kit_store.h"

namespace tarvelo::testing {
namespace {

using ::testing::HasSubstr;

constexpr int KICK = 36;
constexpr int SNARE = 38;
constexpr std::size_t SNARE_LANE = 1;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A song of snare notes, one every half second from 1.0 s, at these velocities.
std::vector<std::uint8_t> snare_song(const std::vector<int>& velocities) {
    SongTrack t;
    std::uint32_t tick = 960;
    for (int v : velocities) {
        t.events.push_back({tick, midi::Message::note_on(9, SNARE, v)});
        tick += 480;
    }
    return build_song({t});
}

// The trainer with a kit on MIDI In, playing the song from clock 100 without pre-roll.
struct KitPlay {
    explicit KitPlay(const std::vector<int>& velocities) {
        h.ports.inputs = {"Kit"};
        h.put_settings(R"({"last_mid": "song.mid", "preroll_sec": 0.0})");
        h.put_song("song.mid", snare_song(velocities));
        h.start();
        h.app().load_song();
        h.clock.t = 100.0;
        h.app().start();
    }
    // The kit strikes at song time t (seconds) with this velocity.
    void kit(int note, double t, int velocity) {
        h.clock.t = 100.0 + t;
        h.ports.deliver(
            {0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
    }
    Harness h;
};

TEST(AppKit, TheKitFileIsReadAtStartAndADamagedOneGivesWayToTheDefaults) {
    {
        Harness h;
        h.start();
        EXPECT_EQ(h.app().kit_map(), KitMap());
        EXPECT_FALSE(std::filesystem::exists(kit_file_path(h.dir.dirs().config_dir)))
            << "nothing is written without a change";
    }
    {
        Harness h;
        std::filesystem::create_directories(h.dir.dirs().config_dir);
        const auto path = kit_file_path(h.dir.dirs().config_dir);
        std::ofstream(path) << "{\"kits\": [";
        h.start();
        EXPECT_EQ(h.app().kit_map(), KitMap());
        EXPECT_EQ(read_text(std::filesystem::path(path.string() + ".bad")), "{\"kits\": [");
        EXPECT_THAT(h.host.console_lines, ::testing::Contains(HasSubstr("Tarvelo-kit.json")));
    }
}

TEST(AppKit, StrokesReadThroughTheActiveKitWhichIsKeptOnChange) {
    KitPlay p({100, 100, 100});
    App& app = p.h.app();
    KitBook book = app.kit_book();
    book.active_map().assign(22, static_cast<int>(SNARE_LANE)); // a hi-hat edge note, learned
    book.active_map().rules(static_cast<int>(SNARE_LANE)).velocity_floor = 10;
    app.change_kits(book);
    EXPECT_EQ(load_kit_book(JsonStore(kit_file_path(p.h.dir.dirs().config_dir), {})), book);

    p.kit(22, 1.0, 90);   // the learned note plays the snare
    p.kit(SNARE, 1.3, 5); // bleed under the floor: no Extra hit
    app.show_kit_window(true);
    p.kit(SNARE, 1.5, 90); // the Kit window is open: watched, not judged
    p.h.tick();
    app.show_kit_window(false);
    p.kit(SNARE, 2.0, 90);
    p.h.tick();
    const auto& events = app.song().chart->events;
    EXPECT_EQ(events[0].result, "Perfect");
    EXPECT_FALSE(events[1].judged);
    EXPECT_EQ(events[2].result, "Perfect");
    EXPECT_EQ(app.counters().hits, 2);
    EXPECT_EQ(app.figures().lane(SNARE_LANE).extra, 0);
}

TEST(AppKit, EachGradedKitStrokeGetsADynamicsVerdictAgainstItsNote) {
    // Normal at 100, a ghost note at 40 and an accent at 127.
    KitPlay p({100, 40, 100, 127, 100});
    App& app = p.h.app();
    ASSERT_TRUE(app.judging().song_dynamics.present);
    p.kit(SNARE, 1.0, 90);  // normal as meant
    p.kit(SNARE, 1.5, 90);  // the ghost note played normally: too loud
    p.kit(SNARE, 2.5, 80);  // the accent played normally: too soft
    p.kit(SNARE, 3.0, 110); // normal as meant
    p.h.tick();
    p.h.strike(SNARE, 102.0); // as the keyboard strikes: no velocity, no verdict
    p.h.tick();
    using V = DynamicsVerdict;
    const std::vector<std::optional<V>> expected = {V::right, V::too_loud, std::nullopt,
                                                    V::too_soft, V::right};
    EXPECT_EQ(app.judging().verdicts, expected);
    EXPECT_EQ(app.song().chart->events[2].result, "Perfect");
    const LaneDynamicsFigures& snare = app.judging().session.dynamics().lane(SNARE_LANE);
    EXPECT_EQ(snare.judged, 4);
    EXPECT_EQ(snare.too_soft, 1);
    EXPECT_EQ(snare.too_loud, 1);
    EXPECT_DOUBLE_EQ(snare.evenness(), 10.0) << "90 and 110 on the normal notes";

    app.stop();
    ASSERT_EQ(p.h.store.results.size(), 1u);
    const auto& dynamics = p.h.store.results[0].dynamics;
    ASSERT_TRUE(dynamics.has_value());
    EXPECT_EQ(dynamics->judged, 4);
    EXPECT_DOUBLE_EQ(dynamics->accuracy, 50.0);

    // The verdicts stay with the judged notes until the song is loaded again.
    EXPECT_EQ(app.judging().verdicts[1], V::too_loud);
    app.load_song();
    EXPECT_EQ(app.judging().verdicts, std::vector<std::optional<V>>(5));
}

TEST(AppKit, ASongAtOneLevelJudgesNothingTooSoftOrTooLoud) {
    KitPlay p({100, 100, 100});
    App& app = p.h.app();
    EXPECT_FALSE(app.judging().song_dynamics.present);
    p.kit(SNARE, 1.0, 20);
    p.kit(SNARE, 1.5, 127);
    p.kit(KICK, 1.7, 127); // an Extra hit has no note to compare with
    p.h.tick();
    EXPECT_EQ(app.counters().hits, 2);
    EXPECT_EQ(app.judging().session.dynamics().total().judged, 0);
    EXPECT_EQ(app.judging().verdicts, std::vector<std::optional<DynamicsVerdict>>(3));
}

} // namespace
} // namespace tarvelo::testing
