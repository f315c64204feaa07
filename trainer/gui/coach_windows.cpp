#include "trainer/gui/coach_windows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "trainer/app/app.h"
#include "trainer/coach/feel.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/live_refresh.h"

namespace tarvelo {

namespace {

// The beat flashes at the frame rate; the texts follow it.
constexpr int FLASH_MS = 15;
constexpr int BEAT_SIZE = 120;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SpotList::SpotList(App& app, const QString& heading, QWidget* parent)
    : QWidget(parent), app_(app), list_(new QListWidget(this)),
      practise_(new QPushButton(QStringLiteral("Practise"), this)) {
    practise_->setAutoDefault(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label_for(list_, heading, this));
    column->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(practise_);
    column->addLayout(row);
    connect(practise_, &QPushButton::clicked, this, [this] {
        const int chosen = std::max(0, list_->currentRow());
        if (static_cast<std::size_t>(chosen) < spots_.size()) {
            app_.practise(spots_[static_cast<std::size_t>(chosen)]);
        }
    });
}

void SpotList::show_spots(std::vector<RankedSpot> spots, const QString& none) {
    spots_ = std::move(spots);
    list_->clear();
    for (const RankedSpot& s : spots_) {
        list_->addItem(qs(spot_text(s)));
    }
    if (spots_.empty()) {
        list_->addItem(none);
    } else {
        list_->setCurrentRow(0);
    }
    practise_->setEnabled(!spots_.empty());
}

WeakSpotsWindow::WeakSpotsWindow(App& app, QWidget* parent)
    : QDialog(parent), app_(app), song_(new QLabel(this)),
      spots_(new SpotList(app, QStringLiteral("Weakest first"), this)) {
    setWindowTitle(QStringLiteral("Weak spots"));
    apply_icon(this, app.fields().app_icon);
    auto* column = new QVBoxLayout(this);
    column->addWidget(song_);
    column->addWidget(spots_, 1);
    resize(460, 320);
    refresh();
}

void WeakSpotsWindow::refresh() {
    const std::string& song = app_.song().loaded_song;
    song_->setText(song.empty()
                       ? QStringLiteral("No song loaded.")
                       : qs(song) + QStringLiteral(", over its last ") +
                             QString::number(WEAK_SPOT_RUNS) + QStringLiteral(" play-throughs"));
    spots_->show_spots(app_.find_weak_spots(),
                       QStringLiteral("No weak spots: no bar went badly in the recorded results."));
}

void WeakSpotsWindow::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

SummaryPanel::SummaryPanel(App& app, QWidget* parent)
    : QDialog(parent), app_(app), text_(new QLabel(this)),
      bars_(new SpotList(app, QStringLiteral("Weakest bars"), this)) {
    setWindowTitle(QStringLiteral("Results"));
    apply_icon(this, app.fields().app_icon);
    QFont big = font();
    big.setPointSize(big.pointSize() + 3);
    text_->setFont(big);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text_);
    column->addWidget(bars_, 1);
    resize(480, 420);
    refresh();
}

void SummaryPanel::refresh() {
    const std::optional<PlaySummary>& s = app_.summary();
    if (!s) {
        return;
    }
    QStringList lines = {qs(s->song), qs(s->accuracy), qs(s->dynamics)};
    if (s->feel.empty()) {
        lines << QString::fromUtf8(NO_FEEL_TEXT);
    }
    for (const std::string& f : s->feel) {
        lines << qs(f);
    }
    text_->setText(lines.join(QLatin1Char('\n')));
    bars_->show_spots(s->weakest, QStringLiteral("Every bar went cleanly."));
}

CalibrationWindow::CalibrationWindow(App& app, const Clock& clock, QWidget* parent)
    : QDialog(parent), app_(app), clock_(clock), beat_(new QLabel(this)), state_(new QLabel(this)),
      start_(new QPushButton(QStringLiteral("Start"), this)) {
    setWindowTitle(QStringLiteral("Calibrate"));
    apply_icon(this, app.fields().app_icon);
    auto* intro = new QLabel(
        QStringLiteral("Clicks at a steady tempo: after four of them, strike any pad or key with "
                       "the clicks %1 times. The middle of your strokes' offsets becomes the "
                       "stroke latency correction.")
            .arg(CALIBRATION_STROKES),
        this);
    intro->setWordWrap(true);
    beat_->setFixedSize(BEAT_SIZE, BEAT_SIZE);
    beat_->setAutoFillBackground(true);
    beat_->setAccessibleName(QStringLiteral("Beat"));
    start_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(start_, &QPushButton::clicked, this, [this] {
        app_.start_calibration();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* beat_row = new QHBoxLayout;
    beat_row->addStretch(1);
    beat_row->addWidget(beat_);
    beat_row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addLayout(beat_row);
    column->addWidget(state_);
    column->addLayout(buttons);
    resize(420, 320);
    new LiveRefresh(this, FLASH_MS, [this] { refresh(); });
    refresh();
}

void CalibrationWindow::refresh() {
    const std::optional<CalibrationRun>& run = app_.calibration();
    const double now = clock_.now();
    const bool lit = run && run->beat_lit(now);
    QPalette pal = beat_->palette();
    pal.setColor(QPalette::Window, lit ? QColor(255, 200, 40) : QColor(60, 60, 60));
    beat_->setPalette(pal);
    state_->setText(run ? qs(run->text(now))
                        : QStringLiteral("Press Start, then listen for the clicks."));
    start_->setText(run && run->outcome() ? QStringLiteral("Try again") : QStringLiteral("Start"));
}

void CalibrationWindow::closeEvent(QCloseEvent* event) {
    // A run cut short leaves the correction as it was.
    if (app_.calibration() && !app_.calibration()->outcome()) {
        app_.stop_calibration();
    }
    QDialog::closeEvent(event);
}

} // namespace tarvelo
