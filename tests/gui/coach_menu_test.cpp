// The practice coach's entries of the Practice menu on the real main window, offscreen: found
// by their texts, they change the App's metronome and gap click and start the demo.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/gui/window_fixture.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/timing_window.h"

namespace tarvelo::testing {
namespace {

// The entry of a menu, or of one of its submenus, with this text.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            return a;
        }
        if (a->menu() != nullptr) {
            if (QAction* inner = entry(a->menu(), text)) {
                return inner;
            }
        }
    }
    return nullptr;
}

TEST(CoachMenu, TheEntriesChangeTheMetronomeAndTheGapClickAndStartTheDemo) {
    WindowWithHistory w;
    w.put_snare_song();
    MainWindow& window = w.start_window();
    QTest::mouseClick(window.load_button(), Qt::LeftButton);
    const App& app = window.app();
    QMenu* practice = window.practice_menu();

    for (const char* text : {"Metronome", "None", "Eighths", "Sixteenths", "Triplets", "25 %",
                             "100 %", "Click only", "Gap click", "2 on, 2 off", "Random", "Click",
                             "Song", "Both", "Demo"}) {
        ASSERT_NE(entry(practice, QString::fromUtf8(text)), nullptr) << text;
    }
    entry(practice, "Metronome")->trigger();
    entry(practice, "Sixteenths")->trigger();
    entry(practice, "50 %")->trigger();
    entry(practice, "Gap click")->trigger();
    entry(practice, "4 on, 2 off")->trigger();
    entry(practice, "Both")->trigger();
    const CoachSettings& coach = app.fields().coach.get();
    EXPECT_EQ(coach.metronome, (MetronomeSettings{true, Subdivision::sixteenths, 50, false}));
    EXPECT_TRUE(coach.gap.on);
    EXPECT_EQ(coach.gap.on_bars, 4);
    EXPECT_EQ(coach.gap.off_bars, 2);
    EXPECT_EQ(coach.gap.silences, GapSilences::both);
    EXPECT_TRUE(entry(practice, "Sixteenths")->isChecked());
    EXPECT_FALSE(entry(practice, "None")->isChecked());
    EXPECT_TRUE(entry(practice, "4 on, 2 off")->isChecked());

    // The Timing window tells the heard bars from the silent ones while the gap click is on.
    entry(practice, QString::fromUtf8("Timing\u2026"))->trigger();
    ASSERT_NE(window.timing_window(), nullptr);
    window.timing_window()->refresh();
    QLabel* gap = window.timing_window()->gap_timing();
    EXPECT_TRUE(gap->isVisibleTo(window.timing_window()));
    EXPECT_EQ(gap->text(), "Heard bars: no strokes\nSilent bars: no strokes");
    entry(practice, "Gap click")->trigger();
    window.timing_window()->refresh();
    EXPECT_FALSE(gap->isVisibleTo(window.timing_window()));

    entry(practice, "Demo")->trigger();
    EXPECT_TRUE(app.playback().demo());
    EXPECT_EQ(app.fields().play_btn_text.get(), "Stop");
}

} // namespace
} // namespace tarvelo::testing
