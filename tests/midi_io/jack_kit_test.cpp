// The trainer reading a virtual drum kit through a private JACK server, on the steady clock as
// the program runs: strokes stamped at their frames, a real module's layout read through the
// kit made for it, and the dynamics of a groove judged per lane and recorded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/song_builder.h"
#include "tests/midi_io/jack_rig.h"
#include "trainer/kit/kit_file.h"

namespace tarvelo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int KICK = 36;
constexpr int SNARE = 38;
constexpr double TICKS_PER_SECOND = 960.0; // 480 per quarter note at 120 bpm

// The kit's client and port, named like a module the MIDI In preference finds.
constexpr const char* KIT_CLIENT = "Roland TD-17";
constexpr const char* KIT_PORT = "Roland TD-17 MIDI 1";

struct SongNote {
    double t;
    int note;
    int velocity = 100;
};

std::vector<std::uint8_t> song_of(const std::vector<SongNote>& notes) {
    SongTrack track;
    for (const SongNote& n : notes) {
        track.events.push_back({static_cast<std::uint32_t>(std::lround(n.t * TICKS_PER_SECOND)),
                                midi::Message::note_on(9, n.note, n.velocity)});
    }
    return build_song({track});
}

// The program's own JACK ports without the frame times: strokes are stamped as they arrive.
class ArrivalStampedPorts final : public MidiPorts {
  public:
    ArrivalStampedPorts() : ports_(JackMidiPorts::create()) {}
    bool available() const override { return ports_->available(); }
    std::vector<std::string> input_names() override { return ports_->input_names(); }
    std::vector<std::string> output_names() override { return ports_->output_names(); }
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback cb) override {
        return ports_->open_input(name, std::move(cb));
    }
    std::unique_ptr<OutputPort> open_output(const std::string& name) override {
        return ports_->open_output(name);
    }

  private:
    std::unique_ptr<JackMidiPorts> ports_;
};

// The trainer on the steady clock with the song loaded and started after a pre-roll; its kit
// in the kit file, where one is given. on_arrival: strokes are stamped as they arrive, as
// where the MIDI system gives no frame times.
App& start_song(JackTrainer& t, const std::vector<std::uint8_t>& song,
                const std::string& kit_file = "", bool on_arrival = false) {
    if (!kit_file.empty()) {
        std::filesystem::create_directories(t.dir.dirs().config_dir);
        std::ofstream(kit_file_path(t.dir.dirs().config_dir)) << kit_file;
    }
    t.put_song("song.mid", song);
    const std::string settings = R"({"last_mid": "song.mid", "preroll_sec": 1.0})";
    if (on_arrival) {
        std::ofstream(t.dir.path() / "Tarvelo.json", std::ios::binary) << settings;
        t.ports = std::make_unique<ArrivalStampedPorts>();
        t.app = std::make_unique<App>(
            AppEnv{t.dir.dirs(), t.steady, t.scheduler, *t.ports, t.host, nullptr, &t.store});
    } else {
        t.start_on_time(settings);
    }
    App& app = *t.app;
    app.load_song();
    app.start();
    return app;
}

// Plays the messages at song times (seconds) through the kit, then runs the frame tick that
// judges them.
void play(JackTrainer& t, FramedKit& kit, std::vector<FramedKit::Timed> at_song_time) {
    const double start = *t.app->timing().start_ts;
    for (auto& m : at_song_time) {
        m.at += start;
    }
    const double last = at_song_time.back().at;
    kit.play(std::move(at_song_time));
    ASSERT_TRUE(kit.wait_played(last - steady_seconds() + 3.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // through the server
    ASSERT_TRUE(t.scheduler.run_next_of(16));
}

std::string read_fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TARVELO_FIXTURES_DIR) / "kit" / name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Bytes note_on(int note, int velocity) {
    return {0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}

TEST(JackKit, StrokesCarryTheTimeOfTheirFrameAndTheirVelocity) {
    REQUIRE_JACK(server);
    FramedKit kit(KIT_CLIENT, KIT_PORT);
    JackTrainer t;
    App& app = start_song(t, song_of({{1.0, KICK}}));
    ASSERT_TRUE(app.rig().kit.timed());
    // Both in one 43 ms period: stamped on arrival they would carry one time.
    const double start = *app.timing().start_ts;
    kit.play({{start + 0.5, note_on(KICK, 90)}, {start + 0.5021, note_on(SNARE, 33)}});
    ASSERT_TRUE(kit.wait_played(3.0));
    std::vector<HitEvent> got;
    const double deadline = steady_seconds() + 2.0;
    while (got.size() < 2 && steady_seconds() < deadline) {
        while (auto ev = app.evq().get_nowait()) {
            got.push_back(*ev);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].velocity, 90);
    EXPECT_EQ(got[1].velocity, 33);
    EXPECT_NEAR(got[1].ts - got[0].ts, 0.0021, 2.0 / 48000);
    // JACK's view of a period's start may lag the machine's when it is busy.
    EXPECT_NEAR(got[0].ts, start + 0.5, 0.1);
}

// Edges on 22 and 26, open and closed hi-hat on one note told apart by controller 4, bleed at
// velocity 5 and a kick that triggers twice: every stroke is judged on the lane meant.
TEST(JackKit, AModulesLayoutIsJudgedOnTheLanesTheDrummerMeant) {
    REQUIRE_JACK(server);
    const nlohmann::json groove = nlohmann::json::parse(read_fixture("module_groove.json"));
    std::vector<SongNote> notes;
    std::vector<FramedKit::Timed> messages;
    for (const auto& m : groove.at("messages")) {
        const double t = m.at("ms").get<double>() / 1000.0;
        std::istringstream in(m.at("msg").get<std::string>());
        std::string kind;
        int a = 0;
        int b = 64;
        in >> kind >> a >> b;
        const std::uint8_t status = kind == "on" ? 0x99 : kind == "off" ? 0x89 : 0xB9;
        messages.push_back(
            {t, {status, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)}});
        if (!m.at("lands").is_null()) {
            notes.push_back({t, m.at("lands").get<int>()});
        }
    }
    FramedKit kit(KIT_CLIENT, KIT_PORT);
    JackTrainer t;
    App& app = start_song(t, song_of(notes), read_fixture("module_kit.json"));
    ASSERT_EQ(app.kit_book().active().name, "Rehearsal room");
    play(t, kit, messages);
    EXPECT_EQ(app.counters().hits, static_cast<long long>(notes.size()));
    EXPECT_EQ(app.counters().misses, 0);
    EXPECT_EQ(app.figures().total().extra, 0) << "no Extra hit from bleed or double triggers";
    for (const NoteEvent& ev : app.song().chart->events) {
        EXPECT_TRUE(ev.judged) << "note " << ev.note << " at " << ev.t;
    }
}

// Snare ghost notes played too loud and accents too soft, the kick even.
TEST(JackKit, AGrooveWithWrongDynamicsShowsPerLaneAndInTheRecordedResult) {
    REQUIRE_JACK(server);
    std::vector<SongNote> notes;
    std::vector<FramedKit::Timed> messages;
    // Sixteenths over two bars of 2/4: the snare on the eighths, accented on each bar's second
    // beat, ghost notes on the last sixteenth of each beat; the kick on the beats.
    int normals = 0;
    for (int i = 0; i < 16; ++i) {
        const double t = 0.25 * i;
        if (i % 4 == 0) {
            notes.push_back({t, KICK});
            messages.push_back({t, note_on(KICK, 96)});
        }
        const int meant = i % 8 == 4 ? 127 : i % 2 == 0 ? 100 : i % 4 == 3 ? 30 : 0;
        if (meant == 0) {
            continue;
        }
        notes.push_back({t, SNARE, meant});
        // Ghost notes at 80 (normal: too loud), accents at 90 (normal: too soft), the normal
        // notes at 85 and 95 in turn.
        const int played = meant == 30 ? 80 : meant == 127 ? 90 : (normals++ % 2 == 0 ? 85 : 95);
        messages.push_back({t, note_on(SNARE, played)});
    }
    std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.t < b.t; });
    FramedKit kit(KIT_CLIENT, KIT_PORT);
    JackTrainer t;
    App& app = start_song(t, song_of(notes));
    ASSERT_TRUE(app.judging().song_dynamics.present);
    play(t, kit, messages);
    const auto& snare = app.judging().session.dynamics().lane(1);
    EXPECT_EQ(snare.judged, 12);
    EXPECT_EQ(snare.too_loud, 4);
    EXPECT_EQ(snare.too_soft, 2);
    EXPECT_DOUBLE_EQ(snare.evenness(), 5.0) << "85 and 95 on the normal notes";
    const auto& kick = app.judging().session.dynamics().lane(0);
    EXPECT_EQ(kick.judged, 4);
    EXPECT_EQ(kick.right, 4);

    app.stop();
    ASSERT_EQ(t.store.results.size(), 1u);
    const PlayResult& result = t.store.results[0];
    ASSERT_TRUE(result.dynamics.has_value());
    EXPECT_EQ(result.dynamics->too_loud, 4);
    EXPECT_EQ(result.dynamics->too_soft, 2);
    const auto lane = [&](const std::string& name) {
        const auto it = std::find_if(result.lanes.begin(), result.lanes.end(),
                                     [&](const auto& l) { return l.first == name; });
        return it == result.lanes.end() ? std::optional<DynamicsResult>() : it->second.dynamics;
    };
    ASSERT_TRUE(lane("Snare").has_value());
    EXPECT_DOUBLE_EQ(lane("Snare")->accuracy, 50.0);
    ASSERT_TRUE(lane("Kick").has_value());
    EXPECT_DOUBLE_EQ(lane("Kick")->accuracy, 100.0);
}

// The figures a drummer reads in the Timing window for 40 perfectly timed strokes from a kit
// behind a capture driver (each delivered a period after it was struck, the port reporting that
// period as its capture latency), at the period size given: stamped at their frames less that
// latency and, for comparison, as they arrive (run by scripts/measure-kit-timing.sh; a
// measurement, not a check).
class JackKitMeasure : public ::testing::TestWithParam<int> {};

TEST_P(JackKitMeasure, DISABLED_FortyPerfectlyTimedStrokes) {
    if (!JackServer::installed()) {
        GTEST_SKIP() << "jackd not found";
    }
    JackServer server(GetParam());
    ASSERT_TRUE(server.ready());
    std::vector<SongNote> notes;
    for (int i = 0; i < 40; ++i) {
        notes.push_back({0.25 * i, i % 2 == 0 ? KICK : SNARE});
    }
    for (const bool on_arrival : {false, true}) {
        FramedKit kit(KIT_CLIENT, KIT_PORT, true);
        JackTrainer t;
        App& app = start_song(t, song_of(notes), "", on_arrival);
        // Each stroke exactly on its note, wherever it falls in a period.
        std::vector<FramedKit::Timed> messages;
        for (const NoteEvent& ev : app.song().chart->events) {
            messages.push_back({ev.t, note_on(ev.note, 100)});
        }
        play(t, kit, messages);
        std::printf("stamped %s:\n",
                    app.rig().kit.timed() ? "at the frame less the capture latency" : "on arrival");
        for (int lane : {0, 1}) {
            const LaneFigures& f = app.figures().lane(lane);
            std::printf("  %-5s %2d strokes: mean %+.2f ms, spread %.2f ms\n",
                        lane == 0 ? "kick" : "snare", f.graded(), f.mean_ms(), f.spread_ms());
        }
        std::printf("  %lld of 40 hits, %d Extra hits\n", app.counters().hits,
                    app.figures().total().extra);
    }
}

INSTANTIATE_TEST_SUITE_P(Period, JackKitMeasure, ::testing::Values(256, 1024),
                         ::testing::PrintToStringParamName());

} // namespace
} // namespace tarvelo::testing
