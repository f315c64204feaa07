// The History window over a real history file, driven offscreen through its widgets.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "tests/practice/history_fixture.h"
#include "trainer/gui/history_chart.h"
#include "trainer/gui/history_scales.h"
#include "trainer/gui/history_table_model.h"
#include "trainer/gui/history_window.h"

namespace tarvelo::practice_test {
namespace {

namespace fs = std::filesystem;

QStringList combo_items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

QStringList row_texts(const QTableView* table, int row) {
    QStringList texts;
    const QAbstractItemModel* model = table->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        texts << model->index(row, c).data().toString();
    }
    return texts;
}

QString accessible_name(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QString labelled_by(QWidget* widget) {
    const auto relations =
        QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
}

// Whether any pixel of the picture has exactly this colour (the middle of a marker has).
bool shows_colour(const QImage& picture, const QColor& colour) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

void move_mouse(QWidget* widget, int x) {
    const QPointF at(x, widget->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class HistoryWindowTest : public ::testing::Test {
  protected:
    HistoryWindowTest() {
        // The table shows local times: UTC makes them the same on every machine.
#if defined(_WIN32)
        _putenv_s("TZ", "UTC0");
        _tzset();
#else
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
#endif
    }
    HistoryDb open() { return HistoryDb(dir.path() / "Tarvelo-history.sqlite", {}); }

    TempDir dir;
};

TEST_F(HistoryWindowTest, ShowsTheLoadedSongNewestFirst) {
    HistoryDb db = open();
    PlayResult older = sample_result(0, "groove.mid"); // 2026-12-15 10:22:33 UTC
    older.accuracy = 88.04;
    db.record(older);
    PlayResult pass = sample_pass(120, 3, "groove.mid"); // two minutes later
    pass.accuracy = 95.96;
    db.record(pass);
    db.record(sample_result(60, "Fill.mid"));

    HistoryWindow window(db, "groove.mid");
    window.show();
    EXPECT_EQ(window.windowTitle(), "History");
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(combo_items(window.song_box()), (QStringList{"Fill.mid", "groove.mid"}));
    EXPECT_EQ(window.song_box()->currentText(), "groove.mid");

    QTableView* table = window.table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(HistoryTableModel::column_titles(),
              (QStringList{"Time", "Tempo %", "Accuracy %", "Score", "Perfect", "Great", "Good",
                           "Miss", "Extra", "Unplayed", "Max combo", "Pass"}));
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        EXPECT_EQ(table->model()->headerData(c, Qt::Horizontal).toString(),
                  HistoryTableModel::column_titles()[c]);
    }
    EXPECT_EQ(row_texts(table, 0),
              (QStringList{"2026-12-15 10:24", "190", "96.0", "5000000120", "220", "140", "125",
                           "123", "127", "122", "210", QString::fromUtf8("3 (bars 5\u20138)")}));
    EXPECT_EQ(row_texts(table, 1), (QStringList{"2026-12-15 10:22", "70", "88.0", "5000000000",
                                                "100", "20", "5", "3", "7", "2", "90", ""}));
    EXPECT_EQ(window.summary_label()->text(),
              QString::fromUtf8("2 results \u00b7 latest: accuracy 96.0 % at tempo 190 % \u00b7 "
                                "best accuracy 96.0 % \u00b7 best score 5000000120"));

    // The chart runs the other way: oldest first, one point per result on each series.
    HistoryChartView* chart = window.chart_view();
    EXPECT_EQ(chart->accuracy_series().points, (QList<QPointF>{{1, 88.04}, {2, 95.96}}));
    EXPECT_EQ(chart->score_series().points.at(1), QPointF(2, 5000000120.0));
    EXPECT_EQ(chart->tempo_series().points.at(0), QPointF(1, 70));
    EXPECT_EQ(chart->tempo_series().style, Qt::DashLine);
    EXPECT_EQ(window.point_label()->text(),
              "Play-through 2 of 2, 2026-12-15 10:24: accuracy 96.0 %, score 5000000120, tempo "
              "190 %, dynamics 81.3 % (loop pass 3)");

    // A combo box names its value on Linux; its label comes through the buddy relation.
    EXPECT_EQ(window.song_box()->accessibleName(), "Song:");
    EXPECT_EQ(labelled_by(window.song_box()), "Song:");
    EXPECT_EQ(accessible_name(table), "Results, newest first");
    EXPECT_EQ(accessible_name(chart), "Accuracy, score and tempo by play-through");
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    QStringList label_texts;
    for (QLabel* l : labels) {
        label_texts << l->text();
    }
    EXPECT_TRUE(label_texts.contains("Song:"));
    EXPECT_TRUE(label_texts.contains("Results, newest first"));

    // Pointing at the plot names the play-through under the pointer.
    int first_x = -1;
    for (int x = 0; x < chart->width() && first_x < 0; ++x) {
        first_x = chart->play_through_at(x) == 1 ? x : -1;
    }
    ASSERT_GE(first_x, 0);
    move_mouse(chart, first_x);
    EXPECT_TRUE(window.point_label()->text().startsWith("Play-through 1 of 2, 2026-12-15 10:22"));
}

TEST_F(HistoryWindowTest, SwitchingSongsAndRefreshReload) {
    HistoryDb db = open();
    db.record(sample_result(0, "a.mid"));
    db.record(sample_result(1, "b.mid"));
    db.record(sample_result(2, "b.mid"));

    // No song asked for: the first with results. A song without results yet is listed too.
    HistoryWindow window(db, "");
    EXPECT_EQ(window.song_box()->currentText(), "a.mid");
    EXPECT_EQ(window.table()->model()->rowCount(), 1);

    window.song_box()->setCurrentIndex(window.song_box()->findText("b.mid"));
    EXPECT_EQ(window.table()->model()->rowCount(), 2);
    EXPECT_EQ(window.chart_view()->count(), 2);
    EXPECT_EQ(row_texts(window.table(), 0)[1], "72"); // the newer b.mid result's tempo

    db.record(sample_result(9, "b.mid"));
    window.refresh();
    EXPECT_EQ(window.song_box()->currentText(), "b.mid");
    EXPECT_EQ(window.table()->model()->rowCount(), 3);
    EXPECT_EQ(row_texts(window.table(), 0)[1], "79");

    window.show_song("new.mid");
    EXPECT_EQ(combo_items(window.song_box()), (QStringList{"a.mid", "b.mid", "new.mid"}));
    EXPECT_EQ(window.song_box()->currentText(), "new.mid");
    EXPECT_EQ(window.table()->model()->rowCount(), 0);
    EXPECT_EQ(window.summary_label()->text(), "No results for new.mid yet.");
    db.record(sample_result(10, "new.mid"));
    window.refresh();
    EXPECT_EQ(window.table()->model()->rowCount(), 1);
    EXPECT_EQ(window.summary_label()->text().left(9), "1 result ");
}

TEST_F(HistoryWindowTest, EmptyOrDisabledHistoryShowsAnEmptyTable) {
    HistoryDb empty = open();
    // A history that could not be opened answers every query with nothing.
    write_text_file(dir.path() / "file", "x");
    HistoryDb disabled(dir.path() / "file" / "Tarvelo-history.sqlite", {});
    ASSERT_FALSE(disabled.enabled());
    for (HistoryDb* db : {&empty, &disabled}) {
        for (const std::string song : {"", "groove.mid"}) {
            HistoryWindow window(*db, song);
            window.show();
            QApplication::processEvents();
            EXPECT_EQ(window.table()->model()->rowCount(), 0);
            EXPECT_EQ(window.chart_view()->count(), 0);
            EXPECT_EQ(window.point_label()->text(), "");
            EXPECT_EQ(window.song_box()->count(), song.empty() ? 0 : 1);
            EXPECT_EQ(window.summary_label()->text(),
                      song.empty() ? "No results yet." : "No results for groove.mid yet.");
            window.refresh();
            EXPECT_FALSE(window.grab().isNull());
        }
    }
}

// Ranges that end on round numbers around what was played, and ticks on multiples of the step.
TEST(HistoryScales, RoundRangesAroundThePlayThroughs) {
    struct Case {
        int count;
        long long top_score;
        int low_tempo, high_tempo;
        HistoryScales want;
    };
    const Case cases[] = {
        // Nothing played yet: one empty slot, whole score steps, tempos around 100 %.
        {0, 0, 100, 100, {{0.5, 1.5, 1}, {0, 100, 20}, {0, 1, 1}, {90, 110, 10}}},
        {12, 126604, 70, 103, {{0.5, 12.5, 2}, {0, 100, 20}, {0, 200000, 40000}, {60, 120, 10}}},
        // A round best score is its own top; a wide span of tempos widens the step.
        {40, 5000, 30, 250, {{0.5, 40.5, 5}, {0, 100, 20}, {0, 5000, 1000}, {20, 260, 50}}},
        // Many play-throughs: the room on the sides grows with them.
        {10000, 99, 70, 129, {{-99, 10100, 1000}, {0, 100, 20}, {0, 100, 20}, {60, 140, 10}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history_scales(c.count, c.top_score, c.low_tempo, c.high_tempo), c.want)
            << c.count;
    }
    EXPECT_EQ((AxisScale{20, 260, 50}.ticks()), (std::vector<double>{50, 100, 150, 200, 250}));
    EXPECT_EQ((AxisScale{-99, 10100, 1000}.ticks()).size(), 11U); // 0 to 10000
    EXPECT_EQ((AxisScale{0, 1, 0.2}.ticks()).size(), 6U);         // no step lost to rounding
    EXPECT_TRUE((AxisScale{0, 1, 0}.ticks()).empty());
}

// A long history draws fewer points than it has results, but every dip and peak still shows,
// the line still runs from the first result to the last, and pointing still names each result.
TEST(HistoryChart, ALongHistoryKeepsItsExtremesAndEnds) {
    std::vector<PlayResult> newest_first;
    for (int i = 0; i < 10000; ++i) {
        PlayResult r = sample_result(i);
        r.accuracy = 80.0 + (i % 7);
        newest_first.push_back(r);
    }
    // Oldest first on the chart: x = 10000 - index.
    newest_first[2345].accuracy = 12.5; // x 7655
    newest_first[2346].accuracy = 99.5; // x 7654
    newest_first.front().accuracy = 55.0;
    newest_first.back().accuracy = 60.0;

    HistoryChartView chart;
    chart.show_results(newest_first);
    const QList<QPointF>& points = chart.accuracy_series().points;
    EXPECT_LT(points.size(), 5000);
    EXPECT_EQ(points.front(), QPointF(1, 60.0));
    EXPECT_EQ(points.back(), QPointF(10000, 55.0));
    EXPECT_TRUE(points.contains(QPointF(7654, 99.5)));
    EXPECT_TRUE(points.contains(QPointF(7655, 12.5)));
    for (qsizetype i = 1; i < points.size(); ++i) {
        EXPECT_LT(points[i - 1].x(), points[i].x()) << i;
    }
    EXPECT_EQ(chart.count(), 10000);
    EXPECT_TRUE(chart.point_text(7655).startsWith("Play-through 7655 of 10000"));
    EXPECT_TRUE(chart.point_text(7655).contains("accuracy 12.5 %"));

    // A short history keeps every point.
    newest_first.resize(2000);
    chart.show_results(newest_first);
    EXPECT_EQ(chart.accuracy_series().points.size(), 2000);
}

// The dynamics accuracy stands beside the accuracy, for the results that judged dynamics: the
// others leave no point on its line.
TEST_F(HistoryWindowTest, PlotsTheDynamicsAccuracyOfTheResultsThatHaveIt) {
    HistoryDb db = open();
    PlayResult without = sample_result(0);
    without.dynamics.reset();
    db.record(without);
    PlayResult with = sample_result(60);
    with.dynamics = DynamicsResult{20, 75.0, 6.5, 3, 2};
    db.record(with);

    HistoryWindow window(db, "groove.mid");
    HistoryChartView* chart = window.chart_view();
    ASSERT_EQ(chart->accuracy_series().points.size(), 2);
    EXPECT_EQ(chart->dynamics_series().points, (QList<QPointF>{{2, 75.0}}));
    EXPECT_EQ(chart->dynamics_series().axis, chart->accuracy_series().axis);
    EXPECT_TRUE(chart->point_text(2).contains("dynamics 75.0 %"));
    EXPECT_FALSE(chart->point_text(1).contains("dynamics"));
    EXPECT_TRUE(chart->dynamics_series().visible);

    chart->show_results({without});
    EXPECT_TRUE(chart->dynamics_series().points.isEmpty());
    EXPECT_FALSE(chart->dynamics_series().visible);
}

// ~15 results climbing in tempo; the picture is written where TARVELO_SCREENSHOT_DIR says.
TEST_F(HistoryWindowTest, SampleHistoryPaints) {
    HistoryDb db = open();
    for (int i = 0; i < 15; ++i) {
        PlayResult r = sample_pass(0, i + 1, "groove.mid");
        r.unix_time = 1797330153 + i * 95;
        r.tempo = 70 + 5 * (i / 2);
        r.accuracy = 78.0 + (i % 2 == 0 ? 14.5 : 6.0) - (i % 5);
        r.score = 21000 + 900 * i + (i % 3) * 400;
        r.perfect = 60 + i;
        r.miss = 6 - i % 4;
        r.dynamics = DynamicsResult{40, 55.0 + 2.5 * i, 12.0 - 0.5 * i, 8 - i / 2, 10 - i / 2};
        db.record(r);
    }
    db.record(sample_result(3, "fill.mid"));
    HistoryWindow window(db, "groove.mid");
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size(), window.size() * picture.devicePixelRatio());
    // Every line is drawn in its colour; without dynamics judged, their line is not.
    HistoryChartView* chart = window.chart_view();
    for (const HistoryLine* line : {&chart->accuracy_series(), &chart->dynamics_series(),
                                    &chart->score_series(), &chart->tempo_series()}) {
        EXPECT_TRUE(shows_colour(chart->grab().toImage(), line->colour)) << line->name.toStdString();
    }
    PlayResult without = sample_result(0);
    without.dynamics.reset();
    chart->show_results({without});
    EXPECT_FALSE(shows_colour(chart->grab().toImage(), chart->dynamics_series().colour));
    if (const char* out = std::getenv("TARVELO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(out) + "/history.png"));
    }
}

} // namespace
} // namespace tarvelo::practice_test
