// The "Songs" window over the song index: it opens from the toolbar and with Ctrl+F, finds a
// song by a word as it is typed, sorts and filters, shows the history's best accuracy and
// loads the song with Enter, all from the keyboard.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "common/file_io.h"
#include "tests/app/song_builder.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/fakes.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/song_browser.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {
namespace {

using library::SongColumn;

const std::string CHART = "[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 120000\n}\n"
                          "[ExpertDrums]\n{\n0 = N 0 0\n192 = N 1 0\n}\n";

// A song folder of packs: two chart folders two levels down, a MIDI file at the top and one
// without drum notes.
struct Library : WindowWithHistory {
    Library() {
        const auto songs = dir.dirs().mid_dir;
        for (const auto& [folder, ini] :
             {std::pair{"Pack A/Set 1/Joga", "[song]\nname = Joga\nartist = Bj\xC3\xB6rk\n"},
              std::pair{"Pack A/Set 2/Rush", "[song]\nname = Tom Sawyer\nartist = Rush\n"}}) {
            std::filesystem::create_directories(songs / folder);
            write_file_bytes(songs / folder / "notes.chart", CHART);
            write_file_bytes(songs / folder / "song.ini", std::string(ini));
        }
        write_file_bytes(songs / "beat.mid", build_song({SongTrack{}, drum_track(8)}));
        SongTrack keys;
        keys.events.push_back({0, midi::Message::note_on(0, 60, 90)});
        keys.events.push_back({480, midi::Message::note_off(0, 60, 0)});
        write_file_bytes(songs / "keys.mid", build_song({keys}));
    }

    SongBrowser& open() {
        PlayResult played;
        played.song = "Pack A/Set 1/Joga";
        played.unix_time = 1'700'000'000;
        played.accuracy = 91.25;
        open_history().record(played);
        start_window();
        QTest::mouseClick(window->songs_button(), Qt::LeftButton);
        SongBrowser* browser = window->song_browser();
        EXPECT_NE(browser, nullptr);
        // The index is read and brought up to date on a thread of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser->model()->table().total() == 4; }));
        return *browser;
    }
};

QStringList column(const SongBrowser& b, SongColumn c) {
    QStringList texts;
    for (int row = 0; row < b.model()->rowCount(); ++row) {
        texts << b.model()->index(row, static_cast<int>(c)).data().toString();
    }
    return texts;
}

TEST(SongBrowser, FindsByAWordAsTypedAndLoadsWithEnter) {
    Library lib;
    SongBrowser& b = lib.open();
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.windowTitle(), "Songs");
    // Without drums a song is left out; the rest is in title order, with its folder.
    EXPECT_EQ(column(b, SongColumn::title), (QStringList{"beat", "Joga", "Tom Sawyer"}));
    EXPECT_EQ(column(b, SongColumn::folder), (QStringList{"", "Pack A/Set 1", "Pack A/Set 2"}));
    EXPECT_EQ(column(b, SongColumn::best), (QStringList{"", "91.2 %", ""}));
    EXPECT_EQ(column(b, SongColumn::played), (QStringList{"", "1", ""}));

    EXPECT_TRUE(b.search_field()->hasFocus());
    QTest::keyClicks(b.search_field(), "bjo");
    EXPECT_EQ(column(b, SongColumn::title), QStringList{"Joga"});
    QTest::keyClick(b.search_field(), Qt::Key_Return);
    App& app = lib.window->app();
    EXPECT_EQ(app.fields().mid_var.get(), "Pack A/Set 1/Joga");
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_EQ(app.song().chart->events.size(), 2u);
    EXPECT_EQ(lib.window->song_box()->currentText(), QString::fromUtf8("Bj\xC3\xB6rk \xE2\x80\x94 Joga"));
}

TEST(SongBrowser, SortsFiltersAndWalksTheTableFromTheKeyboard) {
    Library lib;
    SongBrowser& b = lib.open();
    b.table()->sortByColumn(static_cast<int>(SongColumn::artist), Qt::DescendingOrder);
    EXPECT_EQ(column(b, SongColumn::title), (QStringList{"Tom Sawyer", "Joga", "beat"}));

    b.drums_box()->setCurrentIndex(b.drums_box()->findText("Without drums"));
    EXPECT_EQ(column(b, SongColumn::title), QStringList{"keys"});
    b.drums_box()->setCurrentIndex(b.drums_box()->findText("All songs"));
    b.type_box()->setCurrentIndex(b.type_box()->findText("General MIDI"));
    EXPECT_EQ(column(b, SongColumn::title), (QStringList{"keys", "beat"}));
    b.type_box()->setCurrentIndex(0);
    EXPECT_EQ(b.model()->rowCount(), 4);
    EXPECT_EQ(b.count_label()->text(), "4 of 4 songs");

    // The arrows walk the table from the search field; Enter loads the row under the cursor.
    b.search_field()->setFocus();
    b.table()->setCurrentIndex(b.model()->index(0, 0));
    QTest::keyClick(b.search_field(), Qt::Key_Down);
    EXPECT_EQ(b.table()->currentIndex().row(), 1);
    QTest::keyClick(b.table(), Qt::Key_Return);
    EXPECT_EQ(lib.window->app().fields().mid_var.get(), "Pack A/Set 1/Joga");
}

TEST(SongBrowser, EveryControlIsNamedByItsTextAndCtrlFOpensIt) {
    Library lib;
    SongBrowser& b = lib.open();
    EXPECT_EQ(b.search_field()->accessibleName(), "Search");
    EXPECT_EQ(b.drums_box()->accessibleName(), "Drums");
    EXPECT_EQ(b.difficulty_box()->accessibleName(), "Difficulty");
    EXPECT_EQ(b.type_box()->accessibleName(), "Type");
    EXPECT_EQ(b.audio_box()->text(), "Has audio");
    EXPECT_EQ(b.dynamics_box()->text(), "Has dynamics");
    EXPECT_EQ(b.table()->accessibleName(), "Songs");
    b.close();
    lib.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lib.window.get()));
    QTest::keyClick(lib.window->song_box(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(b.isVisible());
}

} // namespace
} // namespace tarvelo::testing
