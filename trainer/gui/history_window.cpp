#include "trainer/gui/history_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "trainer/gui/field_label.h"
#include "trainer/gui/history_chart.h"
#include "trainer/gui/history_table_model.h"
#include "trainer/practice/history_db.h"
#include "trainer/practice/play_summary.h"

namespace tarvelo {

namespace {

// Column widths follow this many rows, not all of a long history.
constexpr int ROWS_MEASURED = 50;

QString summary_text(const std::string& song, const std::vector<PlayResult>& newest_first) {
    if (newest_first.empty()) {
        return song.empty()
                   ? QStringLiteral("No results yet.")
                   : QStringLiteral("No results for %1 yet.").arg(QString::fromStdString(song));
    }
    const PlayResult& latest = newest_first.front();
    double best_accuracy = 0.0;
    long long best_score = 0;
    for (const PlayResult& r : newest_first) {
        best_accuracy = std::max(best_accuracy, r.accuracy);
        best_score = std::max(best_score, r.score);
    }
    const auto n = static_cast<long long>(newest_first.size());
    return QStringLiteral("%1 %2 · latest: accuracy %3 % at tempo %4 % · best accuracy %5 % · "
                          "best score %6")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("result") : QStringLiteral("results"))
        .arg(percent_text(latest.accuracy))
        .arg(latest.tempo)
        .arg(percent_text(best_accuracy))
        .arg(best_score);
}

} // namespace

HistoryWindow::HistoryWindow(HistoryDb& db, const std::string& song, QWidget* parent)
    : QDialog(parent), db_(db), wanted_(song), song_box_(new QComboBox(this)),
      summary_(new QLabel(this)), chart_(new HistoryChartView(this)), point_(new QLabel(this)),
      feel_(new QLabel(this)), model_(new HistoryTableModel(this)), table_(new QTableView(this)) {
    setWindowTitle("History");
    resize(960, 700);

    song_box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    song_box_->setMinimumContentsLength(30);
    auto* top = new QHBoxLayout;
    top->addWidget(label_for(song_box_, "Song:", this));
    top->addWidget(song_box_);
    top->addSpacing(16);
    top->addWidget(summary_, 1);

    chart_->setMinimumHeight(280);
    point_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setResizeContentsPrecision(ROWS_MEASURED);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chart_, 3);
    layout->addWidget(point_);
    layout->addWidget(feel_);
    layout->addWidget(label_for(table_, "Results, newest first", this));
    layout->addWidget(table_, 2);

    connect(song_box_, &QComboBox::currentIndexChanged, this,
            [this](int index) { load(song_box_->itemText(index).toStdString()); });
    connect(chart_, &HistoryChartView::pointed_at, point_, &QLabel::setText);
    fill_song_box(wanted_);
}

void HistoryWindow::refresh() {
    const std::string current = song_box_->currentText().toStdString();
    fill_song_box(current.empty() ? wanted_ : current);
}

void HistoryWindow::show_song(const std::string& song) {
    wanted_ = song;
    fill_song_box(song);
}

void HistoryWindow::fill_song_box(const std::string& song) {
    std::vector<std::string> songs = db_.songs();
    for (const std::string& listed : {wanted_, song}) {
        const auto at = std::lower_bound(songs.begin(), songs.end(), listed);
        if (!listed.empty() && (at == songs.end() || *at != listed)) {
            songs.insert(at, listed);
        }
    }
    const QSignalBlocker quiet(song_box_);
    song_box_->clear();
    for (const std::string& s : songs) {
        song_box_->addItem(QString::fromStdString(s));
    }
    const int index = song.empty() ? 0 : song_box_->findText(QString::fromStdString(song));
    song_box_->setCurrentIndex(songs.empty() ? -1 : index);
    load(song_box_->currentText().toStdString());
}

void HistoryWindow::show_feel(const std::string& song) {
    const std::vector<PlayResult> latest =
        song.empty() ? std::vector<PlayResult>{} : db_.recent_results(song, 1);
    const std::vector<std::string> lines =
        latest.empty() ? std::vector<std::string>{} : result_feel(latest[0]);
    QStringList texts;
    for (const std::string& line : lines) {
        texts << QString::fromStdString(line);
    }
    feel_->setText(texts.isEmpty() ? QString()
                                   : QStringLiteral("Feel in the latest result: ") +
                                         texts.join(QStringLiteral("; ")));
}

void HistoryWindow::load(const std::string& song) {
    std::vector<PlayResult> results;
    if (!song.empty()) {
        results = db_.results(song, HistoryDb::Lanes::skip);
    }
    summary_->setText(summary_text(song, results));
    chart_->show_results(results);
    point_->setText(chart_->point_text(chart_->count()));
    show_feel(song);
    model_->set_results(std::move(results));
    table_->resizeColumnsToContents();
}

} // namespace tarvelo
