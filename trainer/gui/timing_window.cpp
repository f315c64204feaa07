#include "trainer/gui/timing_window.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/coach/feel.h"
#include "trainer/display/views.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/dynamics_table.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/lane_rows.h"
#include "trainer/gui/live_refresh.h"

namespace tarvelo {

namespace {

constexpr int REFRESH_MS = 100;
constexpr int TEXT_POINTS = 13;
const QColor BACKGROUND(QString::fromStdString(views::BACKGROUND));
const QColor DIM(QString::fromStdString(views::MUTED_LABEL));
const QColor TEXT("#e2e8f0");
const QColor EARLY("#38bdf8");
const QColor LATE("#f59e0b");

QString signed_ms(double ms) {
    const long v = std::lround(ms);
    return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v) + QStringLiteral(" ms");
}

} // namespace

TimingWindow::TimingWindow(App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(QStringLiteral("Timing"));
    apply_icon(this, app.fields().app_icon);
    QFont big = font();
    big.setPointSize(TEXT_POINTS);
    setFont(big);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    pal.setColor(QPalette::WindowText, TEXT);
    setPalette(pal);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    auto* lane_heading = figure_label(this, DIM, Qt::AlignLeft);
    lane_heading->setText(QStringLiteral("Lane"));
    grid->addWidget(lane_heading, 0, 0);
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        auto* heading = figure_label(this, DIM);
        heading->setText(QString::fromUtf8(COLUMNS[c]));
        grid->addWidget(heading, 0, static_cast<int>(c) + 1);
    }
    auto* bar_heading = figure_label(this, DIM);
    bar_heading->setText(QStringLiteral("early \u2190 \u2192 late"));
    bar_heading->setAlignment(Qt::AlignCenter);
    grid->addWidget(bar_heading, 0, static_cast<int>(COLUMNS.size()) + 1);

    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const QColor color = lane_row_color(app.display().lane_colors, r, TEXT);
        Row& row = rows_[r];
        row.name = figure_label(this, color, Qt::AlignLeft);
        row.name->setText(lane_row_name(r));
        grid->addWidget(row.name, static_cast<int>(r) + 1, 0);
        for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
            row.cells[c] = figure_label(this, color);
            grid->addWidget(row.cells[c], static_cast<int>(r) + 1, static_cast<int>(c) + 1);
        }
        row.bar = new OffsetBar(this);
        grid->addWidget(row.bar, static_cast<int>(r) + 1, static_cast<int>(COLUMNS.size()) + 1);
    }

    histogram_ = new ErrorHistogram(this);
    feel_ = figure_label(this, TEXT, Qt::AlignLeft);

    correction_ = figure_label(this, TEXT, Qt::AlignLeft);
    suggestion_ = figure_label(this, TEXT, Qt::AlignLeft);
    suggest_ = new QPushButton(QStringLiteral("Suggest correction"), this);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    // No button of this window is the dialog's default: Enter presses none of them.
    for (QPushButton* b : {suggest_, apply_, reset_}) {
        b->setAutoDefault(false);
    }
    apply_->setEnabled(false);
    connect(suggest_, &QPushButton::clicked, this, [this] {
        suggested_ = app_.suggest_correction();
        suggestion_->setText(QString::fromStdString(suggested_.text()));
        apply_->setEnabled(suggested_.ms.has_value());
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (suggested_.ms) {
            // The strokes are late by the suggestion under the correction now in use.
            app_.set_stroke_correction(app_.stroke_correction_ms() + *suggested_.ms);
            suggested_ = {};
            apply_->setEnabled(false);
            show_correction();
        }
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        app_.set_stroke_correction(0);
        show_correction();
    });

    auto* correction_row = new QHBoxLayout;
    correction_row->addWidget(correction_);
    correction_row->addStretch(1);
    correction_row->addWidget(reset_);
    auto* suggestion_row = new QHBoxLayout;
    suggestion_row->addWidget(suggest_);
    suggestion_row->addWidget(suggestion_, 1);
    suggestion_row->addWidget(apply_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->addLayout(grid);
    column->addWidget(feel_);
    column->addSpacing(10);
    dynamics_ = new DynamicsTable(app, TEXT, DIM, this);
    column->addWidget(dynamics_);
    gap_ = new QLabel(this);
    column->addWidget(gap_);
    column->addSpacing(10);
    column->addWidget(histogram_, 1);
    column->addSpacing(10);
    column->addLayout(correction_row);
    column->addLayout(suggestion_row);

    new LiveRefresh(this, REFRESH_MS, [this] { refresh(); });
    refresh();
}

void TimingWindow::refresh() {
    const TimingFigures& figures = app_.figures();
    const bool paired = song_pairs_lanes(app_);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        rows_[r].name->setText(lane_row_name(r, paired));
        show_row(rows_[r],
                 r == LANE_ORDER.size() ? figures.total() : figures.lane(static_cast<int>(r)));
    }
    show_feel(paired);
    histogram_->show_bins(figures.histogram());
    dynamics_->refresh();
    show_gap_timing();
    show_correction();
}

void TimingWindow::show_gap_timing() {
    const std::optional<GapResult> gap = app_.playback().gap_result();
    gap_->setVisible(gap.has_value());
    if (!gap) {
        return;
    }
    QStringList lines;
    for (const std::string& line : gap_timing_lines(gap->timing, gap->stretches)) {
        lines << QString::fromStdString(line);
    }
    gap_->setText(lines.join(QLatin1Char('\n')));
}

void TimingWindow::show_row(Row& row, const LaneFigures& f) {
    const bool any = f.graded() > 0;
    for (std::size_t g = 0; g < 4; ++g) {
        row.cells[g]->setText(QString::number(f.grades[g]));
    }
    row.cells[4]->setText(QString::number(f.extra));
    row.cells[5]->setText(QString::number(f.unplayed));
    row.cells[6]->setText(any ? signed_ms(f.mean_ms()) : QStringLiteral("-"));
    row.cells[7]->setText(any ? QString::number(std::lround(f.spread_ms())) + QStringLiteral(" ms")
                              : QStringLiteral("-"));
    row.cells[8]->setText(f.passed() > 0 ? QString::fromStdString(one_decimal(f.accuracy())) +
                                               QStringLiteral(" %")
                                         : QStringLiteral("-"));
    row.bar->show_figures(any, f.mean_ms(), f.spread_ms(),
                          row.name->palette().color(QPalette::WindowText));
    row.bar->setAccessibleName(row.name->text() + QStringLiteral(": ") +
                               (any ? signed_ms(f.mean_ms()) : QStringLiteral("no strokes")));
}

void TimingWindow::show_feel(bool paired) {
    QStringList lines;
    for (std::size_t r = 0; r < LANE_ORDER.size(); ++r) {
        const LaneFigures& f = app_.figures().lane(static_cast<int>(r));
        const ErrorFigures figures{f.graded(), f.mean_ms(), f.spread_ms()};
        if (const auto text = labelled_feel_text(lane_row_name(r, paired).toStdString(), figures)) {
            lines << QString::fromStdString(*text);
        }
    }
    feel_->setText(lines.isEmpty()
                       ? QString::fromUtf8(NO_FEEL_TEXT)
                       : QStringLiteral("Feel \u2014 ") + lines.join(QStringLiteral("; ")));
}

void TimingWindow::show_correction() {
    correction_->setText(QStringLiteral("Correction in use: ") +
                         signed_ms(app_.stroke_correction_ms()) +
                         QStringLiteral(" (strokes taken that much earlier)"));
}

// ---- OffsetBar --------------------------------------------------------------------------------

OffsetBar::OffsetBar(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 18);
}

void OffsetBar::show_figures(bool any, double mean_ms, double spread_ms, const QColor& color) {
    if (any == any_ && mean_ms == mean_ms_ && spread_ms == spread_ms_ && color == color_) {
        return;
    }
    any_ = any;
    mean_ms_ = mean_ms;
    spread_ms_ = spread_ms;
    color_ = color;
    update();
}

void OffsetBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0;
    const double half = width() / 2.0 - 2.0;
    const double mid = height() / 2.0;
    p.fillRect(rect(), QColor("#0f172a"));
    p.setPen(QPen(DIM, 1));
    p.drawLine(QPointF(cx, 1), QPointF(cx, height() - 1));
    if (!any_) {
        return;
    }
    auto x_of = [&](double ms) { return cx + std::clamp(ms / FULL_SCALE_MS, -1.0, 1.0) * half; };
    const double x = x_of(mean_ms_);
    p.fillRect(QRectF(QPointF(std::min(cx, x), mid - 5), QPointF(std::max(cx, x), mid + 5)),
               mean_ms_ < 0 ? EARLY : LATE);
    p.setPen(QPen(color_, 2));
    p.drawLine(QPointF(x_of(mean_ms_ - spread_ms_), mid),
               QPointF(x_of(mean_ms_ + spread_ms_), mid));
    p.drawLine(QPointF(x, mid - 8), QPointF(x, mid + 8));
}

// ---- ErrorHistogram -----------------------------------------------------------------------------

ErrorHistogram::ErrorHistogram(QWidget* parent) : QWidget(parent) {
    setMinimumSize(360, 120);
    setAccessibleName(
        QStringLiteral("Signed errors from -%1 to +%1 ms").arg(TimingFigures::HISTOGRAM_MS));
}

void ErrorHistogram::show_bins(const std::array<int, TimingFigures::BINS>& bins) {
    if (bins != bins_) {
        bins_ = bins;
        update();
    }
}

void ErrorHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor("#0f172a"));
    const int label_h = fontMetrics().height() + 4;
    const QRectF plot(8, 6, width() - 16, height() - 12 - label_h);
    const int most = std::max(1, *std::max_element(bins_.begin(), bins_.end()));
    const double bin_w = plot.width() / TimingFigures::BINS;
    for (int i = 0; i < TimingFigures::BINS; ++i) {
        const double h = plot.height() * bins_[static_cast<std::size_t>(i)] / most;
        const bool early = (i + 1) * TimingFigures::BIN_MS <= TimingFigures::HISTOGRAM_MS;
        p.fillRect(QRectF(plot.left() + i * bin_w + 1, plot.bottom() - h, bin_w - 2, h),
                   early ? EARLY : LATE);
    }
    p.setPen(QPen(TEXT, 1));
    p.drawLine(QPointF(plot.center().x(), plot.top()), QPointF(plot.center().x(), plot.bottom()));
    p.setPen(DIM);
    constexpr int SPAN = TimingFigures::HISTOGRAM_MS;
    for (int ms = -SPAN; ms <= SPAN; ms += 50) {
        const double x = plot.left() + plot.width() * (ms + SPAN) / (2.0 * SPAN);
        const QString text = (ms > 0 ? QStringLiteral("+") : QString()) + QString::number(ms);
        const double w = fontMetrics().horizontalAdvance(text);
        p.drawText(QPointF(std::clamp(x - w / 2, 0.0, width() - w), height() - 4), text);
    }
}

} // namespace tarvelo
