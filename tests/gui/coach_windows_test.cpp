// The coach's windows offscreen over an App: the weak spots listed and drilled, the results at
// the chart's end with "Practise", the calibration's flashing beat, and the calibration
// offered at a first start only where the program asks for it.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "trainer/gui/coach_windows.h"
#include "trainer/gui/main_window.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {
namespace {

constexpr int SNARE = 38;

// Eight bars of four snares at 120 bpm, loaded as "coach.mid".
App& start_with_song(Harness& h) {
    // Written before start() so that the App starts with it.
    h.put_settings(R"({"preroll_sec": 0.0})");
    App& a = h.start();
    std::vector<NoteSpec> notes;
    // A bar lasts 2 s, so bar n, counted from 1, begins at 2 * (n - 1) seconds; the last of the 32
    // notes falls at 15.5 s.
    for (int beat = 0; beat < 32; ++beat) {
        notes.push_back({0.5 * beat, SNARE});
    }
    h.load_notes(notes, "coach.mid");
    return a;
}

// The window is built while the store is still empty and shown after a result was put in, so the
// rows prove that showing it brings the list up to date.
TEST(CoachWindows, WeakSpotsListsTheSpansAndPractiseLoopsTheChosenOne) {
    Harness h;
    App& app = start_with_song(h);
    WeakSpotsWindow window(app);
    EXPECT_FALSE(window.spots()->practise_button()->isEnabled()) << "nothing recorded yet";

    PlayResult r;
    r.song = "coach.mid";
    r.tempo = 90;
    // Bars are indexed from 0 here and named from 1 in the list: index 6 is "Bar 7" with 4 of 4,
    // weakness 1.00, and index 1 is "Bar 2" with 2 of 4, weakness 0.50. The six bars left at 0 are
    // not listed.
    r.bars = BarRecord(8, BarFigures{4, 0, 0, 0.0, 0.0});
    r.bars[6] = {4, 4, 0, 0.0, 0.0};
    r.bars[1] = {4, 2, 0, 0.0, 0.0};
    h.store.results = {r};
    window.show();
    QListWidget* list = window.spots()->list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Bar 7: weakness 1.00, never clean yet");
    EXPECT_EQ(list->item(1)->text(), "Bar 2: weakness 0.50, never clean yet");
    list->setCurrentRow(1);
    window.spots()->practise_button()->click();
    EXPECT_TRUE(app.loop_run().active);
    // Loop bounds count bars from 1 and include both ends, so one bar has the same number twice.
    EXPECT_DOUBLE_EQ(app.fields().loop.get().from, 2.0);
    EXPECT_DOUBLE_EQ(app.fields().loop.get().to, 2.0);
}

TEST(CoachWindows, TheResultsPanelShowsTheSummaryAndPractisesAWeakBar) {
    Harness h;
    App& app = start_with_song(h);
    app.start();
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.t < 6.0 || ev.t >= 8.0) { // bar 4 left unplayed
            // Each strike carries its own time, 12 ms after its note, so all are sent without
            // moving the clock. Four of 32 notes are left out, which gives the 28 of 32, or 87.5
            // %, expected below.
            h.strike(ev.note, *app.timing().start_ts + ev.t + 0.012);
        }
    }
    h.tick();
    // The last note is at 15.5 s; 2.1 s later the chart is over and the next tick yields the
    // summary.
    h.clock.t = *app.timing().start_ts + 15.5 + 2.1;
    h.tick();
    ASSERT_TRUE(app.summary());

    SummaryPanel panel(app);
    EXPECT_EQ(panel.text_label()->text(), "coach.mid\nAccuracy: 87.5 % (28 of 32 notes)\n"
                                          "Dynamics: not judged\nSnare: lays back 12 ms, steady");
    // The unplayed bar first, then two bars whose lay-back counts against them a little.
    ASSERT_EQ(panel.bars()->list()->count(), 3);
    EXPECT_EQ(panel.bars()->list()->item(0)->text(), "Bar 4: weakness 1.00, never clean yet");
    EXPECT_EQ(panel.bars()->list()->item(1)->text(), "Bar 1: weakness 0.12, clean at 100 %");
    // No row is selected first, so the button takes the top one, bar 4.
    panel.bars()->practise_button()->click();
    EXPECT_TRUE(app.loop_run().active);
    EXPECT_DOUBLE_EQ(app.fields().loop.get().from, 4.0);
}

// The clock is a fake that moves only when set, so each step sets a time and calls refresh() by
// hand. The unlit colour is read from the window before the first click rather than written here.
TEST(CoachWindows, TheCalibrationsBeatFlashesWithItsClicks) {
    Harness h;
    App& app = start_with_song(h);
    CalibrationWindow window(app, h.clock);
    window.show();
    EXPECT_EQ(window.state_label()->text(), "Press Start, then listen for the clicks.");
    window.start_button()->click();
    ASSERT_TRUE(app.calibration());
    const std::vector<double> clicks = app.calibration()->clicks();
    const auto lit = [&] { return window.beat()->palette().color(QPalette::Window); };
    h.clock.t = clicks[0] - 0.2;
    window.refresh();
    const QColor dark = lit();
    EXPECT_EQ(window.state_label()->text(),
              "Listen: 4 clicks, then strike any pad or key with them");
    h.clock.t = clicks[0] + 0.05;
    window.refresh();
    EXPECT_NE(lit(), dark);
    // Index CALIBRATION_LEAD_IN is the first click after the lead-in, where the text changes from
    // listening to counting strikes. At 0.3 s past a click the flash is over.
    h.clock.t = clicks[CALIBRATION_LEAD_IN] + 0.3;
    window.refresh();
    EXPECT_EQ(lit(), dark);
    EXPECT_EQ(window.state_label()->text(), "Strike with the clicks: 0 of 16");
    window.close();
    EXPECT_FALSE(app.calibration()) << "closed before its outcome";
}

// Each pass has its own folder and history, so both are first starts. When asked, the window opens
// the calibration itself and the App no longer offers it; otherwise the offer stays with the App.
TEST(CoachWindows, TheCalibrationIsOfferedAtAFirstStartWhereTheProgramAsks) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        TempAppDir dir;
        FakeClock clock;
        FakePorts ports;
        OutputPump output;
        HistoryDb history(dir.path() / "Tarvelo-history.sqlite", {});
        // Declared last, so the window goes before the clock, ports, output and history it was
        // given.
        MainWindow window(dir.dirs(), clock, ports, &history, &output);
        window.box_sink = [](const std::string&, const std::string&, const std::string&) {};
        // Has to come before start(), which is when the offer is made.
        window.offer_calibration_at_first_start(asked);
        window.start();
        EXPECT_EQ(window.calibration_window() != nullptr, asked);
        EXPECT_EQ(window.app().offers_calibration(), !asked);
    }
}

} // namespace
} // namespace tarvelo::testing
