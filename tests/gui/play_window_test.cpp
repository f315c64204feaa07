// The space key and the drum keys on the real main window, offscreen.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/gui/window_fixture.h"
#include "tests/play/play_helpers.h"
#include "tests/support/harness.h"
#include "trainer/gui/main_window.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {
namespace {

// The main window with a song of one snare at 1.0 s loaded.
struct PlayWindow : WindowWithHistory {
    PlayWindow() {
        put_snare_song();
        start_window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(window->load_button(), Qt::LeftButton);
        EXPECT_TRUE(window->app().song().chart);
    }
};

// The release comes 0.3 s after the press, past the debounce, so a second activation of the
// focused button would show as a Stop.
TEST(PlayWindow, SpaceTogglesOncePerPressWhileTheButtonHasTheFocus) {
    PlayWindow w;
    App& app = w.window->app();
    QPushButton* button = w.window->play_button();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);

    QTest::keyPress(button, Qt::Key_Space);
    w.clock.t += 0.3;
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_TRUE(app.timing().start_ts);
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_NE(QApplication::focusWidget(), button);

    w.clock.t += 0.3;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(app.timing().start_ts);
    EXPECT_EQ(button->text(), "Start");
    EXPECT_TRUE(app.evq().empty()); // space is no drum key
}

TEST(PlayWindow, DrumKeysQueueStrokesWhateverHasTheFocus) {
    PlayWindow w;
    App& app = w.window->app();
    w.window->play_button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window->play_button(), Qt::Key_B, Qt::ShiftModifier);
    QTest::keyClick(w.window->play_button(), Qt::Key_Shift);
    const auto ev = app.evq().get_nowait();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->note, 36);
    EXPECT_EQ(ev->ts, w.clock.t);
    EXPECT_TRUE(app.evq().empty());
}

} // namespace
} // namespace tarvelo::testing
