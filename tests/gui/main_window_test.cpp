#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tests/app/song_builder.h"
#include "tests/support/fakes.h"
#include "trainer/gui/history_window.h"
#include "trainer/gui/kit_window.h"
#include "trainer/gui/loop_panel.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/text_spin_box.h"
#include "trainer/gui/timing_window.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {
namespace {

struct Boxes {
    std::vector<RecordingHost::Box> shown;
};

struct Window {
    TempAppDir dir;
    FakeClock clock;
    FakePorts ports;
    std::unique_ptr<HistoryDb> history;
    Boxes boxes;
    OutputPump output;
    std::unique_ptr<MainWindow> window;

    void start() {
        history = std::make_unique<HistoryDb>(dir.path() / "Tarvelo-history.sqlite",
                                              [](const std::string&) {});
        window = std::make_unique<MainWindow>(dir.dirs(), clock, ports, history.get(), &output);
        window->box_sink = [this](const std::string& kind, const std::string& title,
                                  const std::string& text) {
            boxes.shown.push_back({kind, title, text});
        };
        window->start();
        window->show();
    }
};

TEST(MainWindow, TitleSizesAndToolbarInOrder) {
    Window w;
    w.start();
    MainWindow& mw = *w.window;
    EXPECT_EQ(mw.windowTitle(), "Tarvelo 0.6");
    EXPECT_EQ(mw.size(), QSize(1280, 760));
    EXPECT_EQ(mw.minimumSize(), QSize(1000, 680));

    // The toolbar's widgets from left to right.
    QWidget* bar = mw.song_box()->parentWidget();
    QStringList texts;
    for (int i = 0; i < bar->layout()->count(); ++i) {
        QWidget* item = bar->layout()->itemAt(i)->widget();
        if (item == nullptr) {
            continue;
        }
        if (auto* l = qobject_cast<QLabel*>(item)) {
            texts << l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(item)) {
            texts << b->text();
        } else if (qobject_cast<QComboBox*>(item) != nullptr) {
            texts << "<songs>";
        } else if (qobject_cast<TextSpinBox*>(item) != nullptr) {
            texts << "<tempo>";
        }
    }
    EXPECT_EQ(texts,
              (QStringList{"Song:", "<songs>", QString::fromUtf8("\xF0\x9F\x94\x84"),
                           QString::fromUtf8("Songs\u2026"), "Load",
                           "Tempo %", "<tempo>", "Start", "Sound", "Horizontal", "Perspective"}));
    QStringList entries;
    for (QAction* a : mw.config_menu()->actions()) {
        entries << (a->isSeparator() ? QString("---") : a->text());
    }
    EXPECT_EQ(entries,
              (QStringList{QString::fromUtf8("MIDI-Ports\u2026"), QString::fromUtf8("Tracks\u2026"),
                           "---", "Further settings", QString::fromUtf8("Lane-colors\u2026"),
                           "LED active", "Lane-mute affects LED", "Simulator", "---",
                           QString::fromUtf8("Calibrate\u2026"), QString::fromUtf8("Kit\u2026")}));
    EXPECT_TRUE(mw.view_button("Horizontal")->isChecked());
    EXPECT_EQ(mw.stats_label()->text(), "Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0");
}

TEST(MainWindow, LoadWithNothingChosenShowsTheMidiBox) {
    Window w;
    w.start();
    w.boxes.shown.clear();
    QTest::mouseClick(w.window->load_button(), Qt::LeftButton);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].title, "MIDI");
    EXPECT_EQ(w.boxes.shown[0].text, "No file chosen.");
}

TEST(MainWindow, RealLoadWritesTheStatusLine) {
    Window w;
    std::filesystem::create_directories(w.dir.dirs().mid_dir);
    {
        const auto bytes = build_song({SongTrack{}, drum_track(8)});
        std::ofstream out(w.dir.dirs().mid_dir / "beat.mid", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    w.start();
    EXPECT_EQ(w.window->song_box()->currentText(), "beat.mid");
    QTest::mouseClick(w.window->load_button(), Qt::LeftButton);
    EXPECT_EQ(
        w.window->status_label()->text(),
        QString::fromUtf8("Active file: beat.mid \xE2\x80\x94 Events: 8, L\xC3\xA4nge: 3.5s"));
}

TEST(MainWindow, TempoFieldHoldsTypedTextAndArrowsApply) {
    Window w;
    w.start();
    TextSpinBox* tempo = w.window->tempo_box();
    tempo->line_edit()->selectAll();
    QTest::keyClicks(tempo->line_edit(), "250");
    EXPECT_EQ(w.window->app().fields().tempo_var.text(), "250");
    tempo->stepBy(1); // clamps to the arrow range and applies
    EXPECT_EQ(w.window->app().fields().tempo_var.text(), "200");
    EXPECT_DOUBLE_EQ(w.window->app().timing().speed, 2.0);
}

QAction* menu_entry(MainWindow& mw, const QString& text) {
    for (QAction* a : mw.config_menu()->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

void accessible_toggle(QWidget* widget) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(button, nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Switches react to every change of their state, however it comes (a screen reader's action,
// the keyboard, a menu entry toggled), once; changes the program makes itself run nothing.
TEST(MainWindow, SwitchesRunTheirHandlerForEveryChangeButNotForTheProgramsOwn) {
    Window w;
    w.ports.outputs = {"Synth"};
    std::ofstream(w.dir.path() / "Tarvelo.json")
        << R"({"led_enabled": false, "out_port": "Synth"})";
    w.start();
    MainWindow& mw = *w.window;
    App& app = mw.app();
    auto settings = [&] {
        std::ifstream in(w.dir.path() / "Tarvelo.json");
        return nlohmann::json::parse(in);
    };

    const BoundFlag& sound_on = app.rig().output(PortRole::audio_out).on;
    accessible_toggle(mw.sound_box());
    EXPECT_TRUE(sound_on.get());
    EXPECT_EQ(w.ports.opened, std::vector<std::string>{"out:Synth"});
    EXPECT_EQ(settings()["sound_on"], true);

    mw.sound_box()->setFocus();
    QTest::keyClick(mw.sound_box(), Qt::Key_Space);
    EXPECT_FALSE(sound_on.get());
    EXPECT_EQ(w.ports.closed, std::vector<std::string>{"out:Synth"});

    // The program's own change: a port that fails to open switches "Sound" back off; the box
    // follows, and nothing runs again.
    w.ports.fail_open["Synth"] = "busy";
    w.boxes.shown.clear();
    mw.sound_box()->click();
    EXPECT_FALSE(sound_on.get());
    EXPECT_FALSE(mw.sound_box()->isChecked());
    EXPECT_EQ(w.boxes.shown.size(), 1u) << "one failed open, one box";
    EXPECT_EQ(w.ports.opened.size(), 1u);

    accessible_toggle(mw.view_button("Perspective"));
    EXPECT_EQ(app.fields().view_mode.get(), "Perspective");
    EXPECT_EQ(settings()["view_mode"], "Perspective");
    accessible_toggle(mw.view_button("Horizontal"));
    EXPECT_EQ(settings()["view_mode"], "Horizontal");

    menu_entry(mw, "Lane-mute affects LED")->toggle();
    EXPECT_TRUE(app.fields().lane_mute_affects_led.get());
    EXPECT_EQ(settings()["lane_mute_affects_led"], true);
    menu_entry(mw, "Simulator")->toggle();
    EXPECT_TRUE(app.rig().simulator.running.load());
    menu_entry(mw, "Simulator")->toggle();
    EXPECT_FALSE(app.rig().simulator.running.load());
}

// The "Practice" menu opens the Timing, History and Loop windows; the Loop panel's fields and
// switches take effect at once and are kept for the loaded song.
TEST(MainWindow, PracticeMenuOpensItsWindowsAndTheLoopPanelAppliesAtOnce) {
    Window w;
    std::filesystem::create_directories(w.dir.dirs().mid_dir);
    {
        const auto bytes = build_song({SongTrack{}, drum_track(64)});
        std::ofstream out(w.dir.dirs().mid_dir / "beat.mid", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    w.start();
    MainWindow& mw = *w.window;
    QTest::mouseClick(mw.load_button(), Qt::LeftButton);
    // The windows come first; the practice coach's entries follow them.
    const QList<QAction*> windows = mw.practice_menu()->actions().mid(0, 3);
    QStringList entries;
    for (QAction* a : windows) {
        entries << a->text();
    }
    EXPECT_EQ(entries,
              (QStringList{QString::fromUtf8("Timing\u2026"), QString::fromUtf8("History\u2026"),
                           QString::fromUtf8("Loop\u2026")}));
    for (QAction* a : windows) {
        a->trigger();
    }
    ASSERT_NE(mw.timing_window(), nullptr);
    EXPECT_TRUE(mw.timing_window()->isVisible());
    ASSERT_NE(mw.history_window(), nullptr);
    EXPECT_TRUE(mw.history_window()->isVisible());
    ASSERT_NE(mw.loop_panel(), nullptr);
    LoopPanel& panel = *mw.loop_panel();
    EXPECT_EQ(panel.from_label()->text(), "From bar:");
    EXPECT_EQ(panel.from_box()->accessibleName(), "From bar:");
    EXPECT_EQ(panel.from_box()->maximum(), 16) << "sixteen bars of quarter notes";

    panel.to_box()->setValue(6);
    accessible_toggle(panel.loop_box());
    App& app = mw.app();
    const Bound<LoopSettings>& loop = app.fields().loop;
    EXPECT_TRUE(loop.get().on);
    EXPECT_EQ(loop.get().to, 6);
    const auto kept = w.history->song_setting("beat.mid", "loop");
    ASSERT_TRUE(kept);
    EXPECT_EQ(LoopSettings::from_json(*kept, {}), loop.get());

    // A section chosen elsewhere shows in the panel.
    LoopSettings dragged = loop.get();
    dragged.from = 3;
    dragged.to = 4;
    app.change_loop(dragged);
    EXPECT_EQ(panel.from_box()->value(), 3);
    EXPECT_EQ(panel.to_box()->value(), 4);
}

// The practice windows are windows of their own to assistive technology, named by their
// titles: dialogs beside the main window (the accessibility bus reports "dialog", not the
// "filler" of a plain container), which do not block it.
TEST(MainWindow, PracticeWindowsAreDialogsNamedByTheirTitles) {
    Window w;
    w.start();
    MainWindow& mw = *w.window;
    for (QAction* a : mw.practice_menu()->actions()) {
        a->trigger();
    }
    const std::vector<std::pair<QWidget*, QString>> windows = {{mw.timing_window(), "Timing"},
                                                               {mw.history_window(), "History"},
                                                               {mw.loop_panel(), "Loop"}};
    for (const auto& [window, title] : windows) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_NE(window, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        EXPECT_EQ(iface->text(QAccessible::Name), title);
        EXPECT_TRUE(window->isWindow());
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->parentWidget(), &mw);
    }
}

// The entry `text` of the menu bar's menu `menu`.
QAction* bar_entry(MainWindow& mw, const QString& menu, const QString& text) {
    for (QAction* m : mw.menuBar()->actions()) {
        if (m->text() == menu && m->menu() != nullptr) {
            for (QAction* a : m->menu()->actions()) {
                if (a->text() == text) {
                    return a;
                }
            }
        }
    }
    return nullptr;
}

// A chart folder in the song box by its song's name, loaded at the difficulty its menu chose;
// "Show dynamics" is kept among the preferences, not in the settings.
TEST(MainWindow, ChartSongsDifficultyAndShowDynamicsMenus) {
    Window w;
    const auto songs = w.dir.dirs().mid_dir;
    std::filesystem::create_directories(songs / "tune");
    write_file_bytes(songs / "tune" / "notes.chart",
                     std::string("[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 120000\n}\n"
                                 "[ExpertDrums]\n{\n0 = N 0 0\n192 = N 1 0\n}\n"
                                 "[EasyDrums]\n{\n0 = N 0 0\n}\n"));
    write_file_bytes(songs / "tune" / "song.ini", std::string("[song]\nname = Tune\n"));
    write_file_bytes(songs / "tune" / "song.ogg", std::string("x"));
    write_file_bytes(songs / "a.mid", build_song({SongTrack{}, drum_track(8)}));
    w.start();
    QComboBox* box = w.window->song_box();
    // The chart folder comes from the song index, read on a thread of its own.
    QTRY_COMPARE(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "a.mid");
    EXPECT_EQ(box->itemText(1), QString::fromUtf8("Tune \xE2\x99\xAA"));
    App& app = w.window->app();
    emit box->activated(1);
    EXPECT_EQ(app.fields().mid_var.get(), "tune");
    EXPECT_EQ(box->currentText(), QString::fromUtf8("Tune \xE2\x99\xAA"));
    QTest::mouseClick(w.window->load_button(), Qt::LeftButton);
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_EQ(app.song().chart->events.size(), 2u);

    QAction* expert = bar_entry(*w.window, "Difficulty", "Expert");
    QAction* easy = bar_entry(*w.window, "Difficulty", "Easy");
    ASSERT_NE(expert, nullptr);
    ASSERT_NE(easy, nullptr);
    for (const char* name : {"Hard", "Medium"}) {
        EXPECT_NE(bar_entry(*w.window, "Difficulty", name), nullptr) << name;
    }
    EXPECT_TRUE(expert->isChecked());
    easy->trigger();
    EXPECT_TRUE(easy->isChecked());
    EXPECT_FALSE(expert->isChecked());
    EXPECT_EQ(app.song().chart->events.size(), 1u) << "the chart read again at Easy";
    // The chart has no Medium: it stays at Easy, the nearest, and the check mark with it.
    QAction* medium = bar_entry(*w.window, "Difficulty", "Medium");
    medium->trigger();
    EXPECT_TRUE(easy->isChecked());
    EXPECT_FALSE(medium->isChecked());

    QAction* show = bar_entry(*w.window, "View", "Show dynamics");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isCheckable());
    EXPECT_FALSE(show->isChecked());
    show->trigger();
    EXPECT_TRUE(app.fields().show_dynamics.get());
    std::ifstream prefs(w.dir.path() / "Tarvelo-prefs.json");
    const auto kept = nlohmann::json::parse(prefs);
    EXPECT_EQ(kept["show_dynamics"], true);
    EXPECT_EQ(kept["chart_difficulty"], "Medium") << "the choice, not what was loaded";
    std::ifstream settings(w.dir.path() / "Tarvelo.json");
    const auto cfg = nlohmann::json::parse(settings);
    EXPECT_FALSE(cfg.contains("show_dynamics"));
    EXPECT_EQ(cfg["last_mid"], "tune");

    // Audio that comes or goes shows at the next refresh; the chosen song keeps its place,
    // shown by its new text.
    std::filesystem::remove(songs / "tune" / "song.ogg");
    write_file_bytes(songs / "a.ogg", std::string("x"));
    QTest::mouseClick(w.window->refresh_button(), Qt::LeftButton);
    QTRY_COMPARE(box->itemText(0), QString::fromUtf8("a.mid \xE2\x99\xAA"));
    EXPECT_EQ(app.fields().mid_var.get(), "tune");
    EXPECT_EQ(box->currentText(), "Tune");
}

// "Kit…" opens the Kit window beside the main window; the kit's strokes wait while it shows, and
// the main window may close with it open.
TEST(MainWindow, KitOpensFromTheConfigMenuAndGoesWithTheMainWindow) {
    Window w;
    w.ports.inputs = {"Kit"};
    w.start();
    MainWindow& mw = *w.window;
    mw.config_menu()->actions().back()->trigger();
    ASSERT_NE(mw.kit_window(), nullptr);
    EXPECT_TRUE(mw.kit_window()->isVisible());
    EXPECT_EQ(mw.kit_window()->windowTitle(), "Kit");
    EXPECT_FALSE(mw.kit_window()->isModal());
    w.ports.deliver({0x99, 38, 100});
    EXPECT_TRUE(mw.app().evq().empty());
    w.window.reset();
}

#ifdef TARVELO_HAVE_NOTATION
// "Notation" stands in the View menu with print and export beside it; the view switch keeps
// its two buttons and its choice while notation is shown.
TEST(MainWindow, TheNotationEntriesOfTheViewMenu) {
    Window w;
    w.start();
    App& app = w.window->app();
    QAction* shown = bar_entry(*w.window, "View", "Notation");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isCheckable());
    EXPECT_FALSE(shown->isChecked());
    for (const char* text : {"Print notation\xE2\x80\xA6", "Export MusicXML\xE2\x80\xA6"}) {
        EXPECT_NE(bar_entry(*w.window, "View", QString::fromUtf8(text)), nullptr) << text;
    }
    EXPECT_EQ(w.window->findChildren<QRadioButton*>().size(), 2);
    shown->trigger();
    EXPECT_TRUE(app.notation_shown());
    EXPECT_TRUE(w.window->view_button("Horizontal")->isChecked());
    app.switch_notation_view(false);
    EXPECT_FALSE(shown->isChecked()) << "the entry follows the switch";
}
#endif

} // namespace
} // namespace tarvelo::testing
