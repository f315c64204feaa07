#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/app_dirs.h"
#include "groovegen/generate_form.h"
#include "groovegen/pattern_gui.h"
#include "temp_dir.h"

namespace tarvelo::groovegen {
namespace {

// The report names the song folder as the system writes paths: "mid/" here, "mid\" on Windows.
const std::string MID = (std::filesystem::path("mid") / "").string();

struct Box {
    std::string kind, title, text;
};

class RecordingBoxes final : public MessageBoxes {
  public:
    void show_error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"error", title.toStdString(), text.toStdString()});
    }
    void show_info(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"info", title.toStdString(), text.toStdString()});
    }
    std::vector<Box> shown;
};

// A window over a fresh application folder, its boxes recorded.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : dirs(app_dirs_for(tmp.path())) { create_song_folder(dirs.mid_dir); }

    PatternGUI& window(const std::filesystem::path& icon = TARVELO_SOURCE_DIR
                       "/icons/pattern.ico") {
        gui = std::make_unique<PatternGUI>(dirs, icon, boxes, rng, &console);
        return *gui;
    }

    // Fills the fields and presses "Generate"; returns the text of the box it showed.
    std::string press(PatternGUI& w, const std::string& bars, bool default_tempo = true,
                      const std::string& tempo = "") {
        w.bars_var()->setText(QString::fromStdString(bars));
        if (w.use_default_tempo()->isChecked() != default_tempo) {
            w.use_default_tempo()->click();
        }
        w.tempo_entry()->setText(QString::fromStdString(tempo));
        const std::size_t before = boxes.shown.size();
        w.generate_button()->click();
        return boxes.shown.size() == before + 1 ? boxes.shown.back().text : "<no single box>";
    }

    test::TempDir tmp;
    AppDirs dirs;
    RecordingBoxes boxes;
    Rng rng{9};
    std::ostringstream console;
    std::unique_ptr<PatternGUI> gui;
};

TEST_F(WindowTest, StartsWithItsTitleSizeListsAndDefaults) {
    PatternGUI& w = window();
    EXPECT_EQ(w.windowTitle().toStdString(), "Drum Pattern Generator 0.1");
    EXPECT_EQ(w.minimumSize(), QSize(420, 260));
    EXPECT_EQ(w.maximumSize(), QSize(420, 260));
    std::vector<std::string> genres;
    for (int i = 0; i < w.genre_var()->count(); ++i) {
        genres.push_back(w.genre_var()->itemText(i).toStdString());
    }
    EXPECT_EQ(genres, (std::vector<std::string>{"rock", "pop", "metal", "punk", "funk", "jazz",
                                                "reggae", "blast", "blast_black", "blast_death"}));
    EXPECT_EQ(w.mode_var()->count(), 3);
    EXPECT_EQ(w.genre_var()->currentText(), "rock");
    EXPECT_EQ(w.mode_var()->currentText(), "full");
    EXPECT_FALSE(w.genre_var()->isEditable());
    EXPECT_FALSE(w.mode_var()->isEditable());
    EXPECT_EQ(w.bars_var()->text(), "24");
    EXPECT_TRUE(w.use_default_tempo()->isChecked());
    EXPECT_EQ(w.use_default_tempo()->text(), "Use genre default tempo");
    EXPECT_EQ(w.tempo_entry()->text(), "");
    EXPECT_FALSE(w.tempo_entry()->isEnabled());
    EXPECT_EQ(w.generate_button()->text(), "Generate");
    EXPECT_EQ(w.status_var()->text(), "");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(console.str(), "");
    const QImage picture = w.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(420, 260));
}

TEST_F(WindowTest, MissingIconIsReportedOnTheConsole) {
    PatternGUI& w = window(tmp.path() / "icons" / "pattern.ico");
    EXPECT_TRUE(w.windowIcon().isNull());
    EXPECT_EQ(console.str().rfind("Icon konnte nicht gesetzt werden: ", 0), 0U) << console.str();
}

TEST_F(WindowTest, CheckBoxSwitchesTheTempoEntryAndKeepsItsText) {
    PatternGUI& w = window();
    w.use_default_tempo()->click();
    EXPECT_TRUE(w.tempo_entry()->isEnabled());
    w.tempo_entry()->setText("140");
    w.use_default_tempo()->click();
    EXPECT_FALSE(w.tempo_entry()->isEnabled());
    EXPECT_EQ(w.tempo_entry()->text(), "140");
    w.use_default_tempo()->click();
    EXPECT_TRUE(w.tempo_entry()->isEnabled());
    EXPECT_EQ(w.tempo_entry()->text(), "140");
}

TEST_F(WindowTest, BadInputShowsTheFirstFailureAndWritesNothing) {
    PatternGUI& w = window();
    struct Case {
        std::string bars;
        bool default_tempo;
        std::string tempo, error;
    };
    const std::string bars_invalid = "Bars must be a positive number.";
    const std::string tempo_invalid = "Tempo (BPM) must be a positive number.";
    const std::vector<Case> cases = {
        {"0", true, "", bars_invalid},
        {"-3", true, "", bars_invalid},
        {"", true, "", bars_invalid},
        {"eight", true, "", bars_invalid},
        {"2.5", true, "", bars_invalid},
        {"8", false, "0", tempo_invalid},
        {"8", false, "fast", tempo_invalid},
        {"0", false, "fast", bars_invalid},
        {"100000", true, "",
         "An error occurred while generating:\nToo many bars: 100000 (at most 10000)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(w, c.bars, c.default_tempo, c.tempo), c.error) << c.bars << " " << c.tempo;
        EXPECT_EQ(boxes.shown.back().kind, "error");
        EXPECT_EQ(boxes.shown.back().title, "Error");
    }
    EXPECT_TRUE(test::names_in(dirs.mid_dir).empty());
    EXPECT_EQ(w.status_var()->text(), "");
}

TEST_F(WindowTest, GenerateWritesReportsAndNumbersTheFiles) {
    PatternGUI& w = window();
    // Bars written in several ways, and a tempo field the check box keeps unread.
    const std::vector<std::string> bars = {" 8 ", "08", "+8"};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::string name = MID + "rock_full_groove_0" + std::to_string(i + 1) + ".mid";
        const std::string text = press(w, bars[i], true, "fast");
        EXPECT_EQ(text.rfind("Pattern saved as: " + name + "\nTempo: 1", 0), 0U) << text;
        EXPECT_EQ(boxes.shown.back().kind, "info");
        EXPECT_EQ(boxes.shown.back().title, "Done");
        const midi::MidiFile file = midi::read_smf(dirs.app_dir / name);
        std::uint32_t ticks = 0;
        for (const midi::Message& m : file.tracks[0]) {
            ticks += m.delta();
        }
        EXPECT_EQ(ticks, 8U * 1920U);
    }
    EXPECT_EQ(press(w, "4", false, " 0120 "),
              "Pattern saved as: " + MID + "rock_full_groove_04.mid\nTempo: 120 BPM");
    const QString success = QString::fromStdString(
        "Pattern saved as: " + MID + "rock_full_groove_04.mid (Tempo: 120 BPM)");
    EXPECT_EQ(w.status_var()->text(), success);

    // An empty tempo field with the box cleared draws the genre's tempo and reports it.
    w.genre_var()->setCurrentText("reggae");
    w.mode_var()->setCurrentText("groove");
    const std::string drawn = press(w, "2", false, "");
    const int bpm = std::stoi(drawn.substr(drawn.find("Tempo: ") + 7));
    EXPECT_TRUE(bpm >= 70 && bpm <= 90) << drawn;
    EXPECT_EQ(drawn.rfind("Pattern saved as: " + MID + "reggae_groove_groove_01.mid\n", 0), 0U);

    // A failure leaves the last success on the status line.
    const QString last = w.status_var()->text();
    EXPECT_EQ(
        last.toStdString().rfind(
            "Pattern saved as: " + MID + "reggae_groove_groove_01.mid (Tempo: ", 0),
        0U);
    press(w, "4", false, "3");
    EXPECT_EQ(boxes.shown.back().kind, "error");
    EXPECT_EQ(w.status_var()->text(), last);
}

// The longest report (the longest genre and mode names, a three-digit file number and tempo)
// is shown whole in the fixed window, wrapped onto a second line, and no row loses its room.
TEST_F(WindowTest, TheStatusLineShowsItsWholeText) {
    for (int i = 1; i <= 99; ++i) {
        test::touch(dirs.mid_dir / ("blast_black_groove_groove_" + std::string(i < 10 ? "0" : "") +
                                    std::to_string(i) + ".mid"));
    }
    PatternGUI& w = window();
    w.genre_var()->setCurrentText("blast_black");
    w.mode_var()->setCurrentText("groove");
    press(w, "1", false, "250");
    const QLabel* status = w.status_var();
    ASSERT_EQ(status->text().toStdString(),
              "Pattern saved as: " + MID + "blast_black_groove_groove_100.mid (Tempo: 250 BPM)");
    w.show();
    QApplication::processEvents();

    const QRect room = status->contentsRect();
    const QRect needed = status->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 10'000), Qt::AlignLeft | Qt::TextWordWrap, status->text());
#if !defined(_WIN32)
    // Offscreen on Windows, Qt measures in a stand-in face far wider than the desktop's, and
    // "mid\" joins the file name into one word that cannot wrap: the width says nothing there.
    EXPECT_LE(needed.width(), room.width());
#endif
    EXPECT_LE(needed.height(), room.height());
    EXPECT_GT(needed.height(), status->fontMetrics().height()); // it did need a second line
    auto in_window = [&](const QWidget* child) {
        return QRect(child->mapTo(&w, QPoint(0, 0)), child->size());
    };
    EXPECT_TRUE(w.rect().contains(in_window(status)));
    EXPECT_LE(in_window(w.generate_button()).bottom(), in_window(status).top());
    for (const QWidget* field : std::initializer_list<const QWidget*>{
             w.genre_var(), w.mode_var(), w.bars_var(), w.use_default_tempo(), w.tempo_entry()}) {
        EXPECT_GE(field->height(), field->sizeHint().height());
    }
    if (const char* shot = std::getenv("TARVELO_SCREENSHOT")) {
        w.grab().save(shot);
    }
}

} // namespace
} // namespace tarvelo::groovegen
