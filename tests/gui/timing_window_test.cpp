// The Timing window over an App with a play-through under way, offscreen: its figures are
// labels that read what the play-through did, and its buttons suggest, apply and reset the
// stroke latency correction.
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_io.h"
#include "tests/app/song_builder.h"
#include "tests/chart/rhythm_fixtures.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "trainer/display/views.h"
#include "trainer/gui/dynamics_table.h"
#include "trainer/gui/timing_window.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;

TEST(TimingWindow, ShowsEachLaneEarlyOrLateAndAppliesTheSuggestedCorrection) {
    Harness h;
    App& app = h.start();
    std::vector<NoteSpec> notes;
    for (int i = 0; i < 24; ++i) {
        notes.push_back({1.0 + 0.25 * i, i % 3 == 0 ? KICK : SNARE});
    }
    h.load_notes(notes);
    app.type_into(Field::preroll, "0.0");
    app.start();
    for (const NoteEvent& ev : app.song().chart->events) {
        h.strike(ev.note, *app.timing().start_ts + ev.t + (ev.note == SNARE ? 0.040 : 0.0));
    }
    h.tick();

    TimingWindow window(app);
    window.show();
    window.refresh();
    const std::size_t mean = 6;
    const std::size_t all = LANE_ORDER.size();
    EXPECT_EQ(window.figure(1, mean)->text(), "+40 ms") << "the snare late";
    EXPECT_EQ(window.figure(0, mean)->text(), "0 ms") << "the kick centred";
    EXPECT_EQ(window.figure(1, 1)->text(), "16") << "sixteen Greats on the snare";
    EXPECT_EQ(window.figure(0, 0)->text(), "8") << "eight Perfects on the kick";
    EXPECT_EQ(window.figure(2, mean)->text(), "-") << "no strokes on Tom 1";
    EXPECT_EQ(window.figure(all, 8)->text(), "100.0 %");
    EXPECT_EQ(window.feel_label()->text(),
              "Feel \u2014 Kick: on the beat; Snare: lays back 40 ms, steady");
    EXPECT_EQ(window.histogram()->bins()[(30 + 150) / 10] +
                  window.histogram()->bins()[(40 + 150) / 10],
              16);

    EXPECT_FALSE(window.apply_button()->isEnabled());
    window.suggest_button()->click();
    EXPECT_EQ(window.suggestion_label()->text(), "your strokes arrive 40 ms late");
    window.apply_button()->click();
    EXPECT_EQ(app.stroke_correction_ms(), 40);
    EXPECT_EQ(h.store.preferences.at("correction_ms"), "40");
    EXPECT_EQ(window.correction_label()->text(),
              "Correction in use: +40 ms (strokes taken that much earlier)");
    window.reset_button()->click();
    EXPECT_EQ(app.stroke_correction_ms(), 0);
}

// A four-lane chart counts a tom's strokes on the cymbal lane its notes stand on, and the row
// says so.
TEST(TimingWindow, APairedLaneIsNamedByItsPair) {
    Harness h;
    const std::filesystem::path song = h.dir.dirs().mid_dir / "four";
    std::filesystem::create_directories(song);
    write_file_bytes(song / "notes.chart", chart_text("0 = N 2 0\n192 = N 3 0\n"));
    App& app = h.start();
    app.choose_song("four");
    app.load_song();
    ASSERT_TRUE(app.song().chart && app.song().chart->paired_lanes);
    TimingWindow window(app);
    EXPECT_EQ(window.row_name(lane_of(42))->text(), "HH/T1");
    EXPECT_EQ(window.row_name(lane_of(51))->text(), "Ride/T2");
    EXPECT_EQ(window.row_name(lane_of(48))->text(), "Tom 1");
    h.load_notes({{1.0, SNARE}});
    window.refresh();
    EXPECT_EQ(window.row_name(lane_of(42))->text(), "HH Closed");
}

TEST(TimingWindow, TooFewStrokesSayHowManyMoreAreNeeded) {
    Harness h;
    App& app = h.start();
    h.load_notes({{1.0, SNARE}});
    app.type_into(Field::preroll, "0.0");
    app.start();
    h.strike(SNARE, *app.timing().start_ts + 1.0);
    h.tick();
    TimingWindow window(app);
    window.suggest_button()->click();
    EXPECT_EQ(window.suggestion_label()->text(), "15 more graded strokes needed");
    EXPECT_FALSE(window.apply_button()->isEnabled());
}

// The dynamics below the timing: figures per lane and in total where the song has dynamics, a
// plain line where it has none.
TEST(TimingWindow, ShowsTheDynamicsPerLaneOrThatTheSongHasNone) {
    Harness h;
    App& app = h.start();
    h.load_notes({{1.0, SNARE}});
    TimingWindow window(app);
    window.show();
    window.refresh();
    DynamicsTable& table = *window.dynamics();
    EXPECT_TRUE(table.no_dynamics_label()->isVisible());
    EXPECT_EQ(table.no_dynamics_label()->text(), "no dynamics in this song");
    EXPECT_FALSE(table.figure(0, 0)->isVisible());

    DynamicsFigures figures;
    const int kick = 0;
    const int snare = 1;
    // Two even kicks on normal notes and a ghost note struck too loud; an accent struck too
    // soft on the snare.
    figures.count(kick, {Dynamics::normal, 90, DynamicsVerdict::right});
    figures.count(kick, {Dynamics::normal, 100, DynamicsVerdict::right});
    figures.count(kick, {Dynamics::ghost, 95, DynamicsVerdict::too_loud});
    figures.count(snare, {Dynamics::accent, 80, DynamicsVerdict::too_soft});
    table.show_figures(true, figures);
    EXPECT_FALSE(table.no_dynamics_label()->isVisible());
    struct Row {
        std::size_t row;
        const char* right;
        const char* evenness;
        const char* soft;
        const char* loud;
    };
    for (const Row r :
         {Row{0, "66.7 %", "\u00B15.0", "0", "1"}, Row{1, "0.0 %", "-", "1", "0"},
          Row{2, "-", "-", "0", "0"}, Row{LANE_ORDER.size(), "50.0 %", "\u00B15.0", "1", "1"}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(table.figure(r.row, 0)->text(), QString::fromUtf8(r.right));
        EXPECT_EQ(table.figure(r.row, 1)->text(), QString::fromUtf8(r.evenness));
        EXPECT_EQ(table.figure(r.row, 2)->text(), r.soft);
        EXPECT_EQ(table.figure(r.row, 3)->text(), r.loud);
    }
}

// A kit playing a ghost note too loud and an accent too soft: the Timing window shows it on the
// snare's row, and with "Show dynamics" on the highway marks both notes.
TEST(TimingWindow, AKitWithWrongDynamicsShowsPerLaneAndOnTheHighway) {
    Harness h;
    h.ports.inputs = {"Kit"};
    h.put_settings(R"({"last_mid": "song.mid", "preroll_sec": 0.0})");
    SongTrack snares;
    std::uint32_t tick = 960; // from 1.0 s, every half second: normal, ghost, normal, accent
    for (int velocity : {100, 40, 100, 127}) {
        snares.events.push_back({tick, midi::Message::note_on(9, SNARE, velocity)});
        tick += 480;
    }
    h.put_song("song.mid", build_song({snares}));
    App& app = h.start();
    app.load_song();
    h.clock.t = 100.0;
    app.start();
    for (const auto& [t, velocity] : {std::pair{1.0, 90}, {1.5, 90}, {2.0, 95}, {2.5, 80}}) {
        h.clock.t = 100.0 + t;
        h.ports.deliver({0x99, SNARE, static_cast<std::uint8_t>(velocity)});
    }
    h.tick();

    TimingWindow window(app);
    window.show();
    window.refresh();
    const DynamicsTable& table = *window.dynamics();
    EXPECT_FALSE(table.no_dynamics_label()->isVisible());
    EXPECT_EQ(table.figure(1, 0)->text(), "50.0 %");
    EXPECT_EQ(table.figure(1, 1)->text(), QString::fromUtf8("\u00B12.5"));
    EXPECT_EQ(table.figure(1, 2)->text(), "1");
    EXPECT_EQ(table.figure(1, 3)->text(), "1");
    EXPECT_EQ(table.figure(0, 0)->text(), "-") << "no kick struck";

    // The highway at 1.2 s shows all four notes; the marks come with the switch only.
    auto marks = [&h] {
        std::string found;
        for (const CanvasItem& it : static_cast<RecordingCanvas&>(h.host.canvas()).items) {
            if (it.kind == "text" && it.fill == views::VERDICT_MARK) {
                found += it.text;
            }
        }
        return found;
    };
    h.clock.t = 101.2;
    h.tick();
    EXPECT_EQ(marks(), "");
    app.switch_show_dynamics(true);
    EXPECT_EQ(marks(), "\xE2\x96\xB2\xE2\x96\xBC"); // too loud, then too soft
}

} // namespace
} // namespace tarvelo::testing
