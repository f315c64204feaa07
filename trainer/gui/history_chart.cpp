#include "trainer/gui/history_chart.h"

#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "trainer/gui/history_table_model.h"

namespace tarvelo {

namespace {

// Markers on every point and smoothed lines help while there are few; beyond this they only
// cost time.
constexpr int MARKERS_UP_TO = 60;

// The smallest of 1, 2, 5 times a power of ten that is at least v.
double nice_ceiling(double v) {
    if (v <= 1.0) {
        return 1.0;
    }
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= v) {
            return m * power;
        }
    }
    return 10.0 * power;
}

// Beyond this many points a line holds more points than the plot has pixels across.
constexpr int POINTS_DRAWN_IN_FULL = 2400;
constexpr int BUCKETS = 800;

// The line as the screen can show it: each of BUCKETS runs of neighbouring points keeps its
// first, lowest, highest and last point, in their order, so every rise and dip still reaches
// its extreme while far fewer points are drawn. Short lines stay as they are.
QList<QPointF> thinned(const QList<QPointF>& line) {
    const qsizetype n = line.size();
    if (n <= POINTS_DRAWN_IN_FULL) {
        return line;
    }
    QList<QPointF> out;
    out.reserve(4 * BUCKETS);
    for (qsizetype b = 0; b < BUCKETS; ++b) {
        const qsizetype first = n * b / BUCKETS;
        const qsizetype last = n * (b + 1) / BUCKETS - 1;
        qsizetype low = first;
        qsizetype high = first;
        for (qsizetype i = first; i <= last; ++i) {
            if (line[i].y() < line[low].y()) {
                low = i;
            }
            if (line[i].y() > line[high].y()) {
                high = i;
            }
        }
        qsizetype keep[] = {first, std::min(low, high), std::max(low, high), last};
        for (std::size_t k = 0; k < 4; ++k) {
            if (k == 0 || keep[k] != keep[k - 1]) {
                out.append(line[keep[k]]);
            }
        }
    }
    return out;
}

QLineSeries* make_series(const QString& name, const QColor& colour, Qt::PenStyle style) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(2.0);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

QValueAxis* make_axis(const QString& title, const QColor& colour, const QString& format) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(format);
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    axis->setLinePenColor(colour);
    return axis;
}

// Every tick is a label and a grid line: the step is widened before the range, so that no
// moment holds a long range with a short step.
void set_range(QValueAxis* axis, double low, double high, double step) {
    axis->setTickInterval(std::max(axis->tickInterval(), step));
    axis->setRange(low, high);
    axis->setTickInterval(step);
}

} // namespace

HistoryChartView::HistoryChartView(QWidget* parent)
    : QChartView(parent), accuracy_(make_series("Accuracy %", QColor("#2e7d32"), Qt::SolidLine)),
      score_(make_series("Score", QColor("#1565c0"), Qt::SolidLine)),
      tempo_(make_series("Tempo %", QColor("#e65100"), Qt::DashLine)),
      dynamics_(make_series("Dynamics %", QColor("#8e24aa"), Qt::DotLine)),
      x_axis_(make_axis("Play-through", palette().color(QPalette::WindowText), "%d")),
      accuracy_axis_(make_axis("Accuracy %", QColor("#2e7d32"), "%d")),
      score_axis_(make_axis("Score", QColor("#1565c0"), "%.0f")),
      tempo_axis_(make_axis("Tempo %", QColor("#e65100"), "%d")) {
    auto* chart = new QChart;
    chart->setTitle("Accuracy, score and tempo by play-through");
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->addAxis(x_axis_, Qt::AlignBottom);
    chart->addAxis(accuracy_axis_, Qt::AlignLeft);
    chart->addAxis(score_axis_, Qt::AlignRight);
    chart->addAxis(tempo_axis_, Qt::AlignRight);
    for (QValueAxis* axis : {x_axis_, tempo_axis_}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0.0);
    }
    accuracy_axis_->setRange(0.0, 100.0);
    accuracy_axis_->setTickCount(6);
    const std::pair<QLineSeries*, QValueAxis*> pairs[] = {{accuracy_, accuracy_axis_},
                                                          {dynamics_, accuracy_axis_},
                                                          {score_, score_axis_},
                                                          {tempo_, tempo_axis_}};
    for (const auto& [series, axis] : pairs) {
        chart->addSeries(series);
        series->attachAxis(x_axis_);
        series->attachAxis(axis);
    }
    setChart(chart);
    setAccessibleName(chart->title());
    viewport()->setMouseTracking(true);
    show_results({});
}

void HistoryChartView::show_results(const std::vector<PlayResult>& newest_first) {
    points_.clear();
    points_.reserve(newest_first.size());
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
        std::optional<double> dynamics;
        if (it->dynamics && it->dynamics->judged > 0) {
            dynamics = it->dynamics->accuracy;
        }
        points_.push_back({it->unix_time, it->accuracy, it->score, it->tempo, it->pass, dynamics});
    }
    QList<QPointF> accuracy;
    QList<QPointF> score;
    QList<QPointF> tempo;
    QList<QPointF> dynamics; // only the results that judged dynamics
    accuracy.reserve(count());
    score.reserve(count());
    tempo.reserve(count());
    long long top_score = 0;
    int low_tempo = points_.empty() ? 100 : points_.front().tempo;
    int high_tempo = low_tempo;
    for (int i = 0; i < count(); ++i) {
        const Point& p = points_[static_cast<std::size_t>(i)];
        const double x = i + 1;
        accuracy.append({x, p.accuracy});
        score.append({x, static_cast<double>(p.score)});
        tempo.append({x, static_cast<double>(p.tempo)});
        if (p.dynamics) {
            dynamics.append({x, *p.dynamics});
        }
        top_score = std::max(top_score, p.score);
        low_tempo = std::min(low_tempo, p.tempo);
        high_tempo = std::max(high_tempo, p.tempo);
    }

    // Each change of a series or an axis lays the lines out anew: the old lines go first, the
    // axes are set while the series are empty, and each series is then filled in one step.
    const bool markers = count() <= MARKERS_UP_TO;
    setRenderHint(QPainter::Antialiasing, markers);
    for (QLineSeries* s : {accuracy_, score_, tempo_, dynamics_}) {
        s->clear();
        s->setPointsVisible(markers);
    }
    const double n = std::max(count(), 1);
    const double pad = std::max(0.5, n * 0.01);
    set_range(x_axis_, 1.0 - pad, n + pad, nice_ceiling(n / 10.0));
    score_axis_->setRange(0.0, nice_ceiling(static_cast<double>(top_score)));
    score_axis_->setTickCount(6);
    // Whole tens around the tempos played, so a steady climb reads as steps.
    const double low = std::floor(low_tempo / 10.0) * 10.0 - 10.0;
    const double high = std::ceil(high_tempo / 10.0) * 10.0 + 10.0;
    set_range(tempo_axis_, low, high, std::max(10.0, nice_ceiling((high - low) / 8.0)));
    accuracy_->replace(thinned(accuracy));
    score_->replace(thinned(score));
    tempo_->replace(thinned(tempo));
    dynamics_->replace(thinned(dynamics));
    // A song whose results judged no dynamics shows no line and no legend entry for them.
    dynamics_->setVisible(!dynamics.isEmpty());
}

QString HistoryChartView::point_text(int n) const {
    if (n < 1 || n > count()) {
        return {};
    }
    const Point& p = points_[static_cast<std::size_t>(n - 1)];
    QString text = QStringLiteral("Play-through %1 of %2, %3: accuracy %4 %, score %5, tempo %6 %")
                       .arg(n)
                       .arg(count())
                       .arg(local_time_text(p.unix_time), percent_text(p.accuracy))
                       .arg(p.score)
                       .arg(p.tempo);
    if (p.dynamics) {
        text += QStringLiteral(", dynamics %1 %").arg(percent_text(*p.dynamics));
    }
    if (p.pass > 0) {
        text += QStringLiteral(" (loop pass %1)").arg(p.pass);
    }
    return text;
}

void HistoryChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    if (count() == 0) {
        return;
    }
    const QPointF value = chart()->mapToValue(
        chart()->mapFromScene(mapToScene(event->position().toPoint())), accuracy_);
    const int n = static_cast<int>(std::lround(value.x()));
    if (n >= 1 && n <= count()) {
        emit pointed_at(point_text(n));
    }
}

} // namespace tarvelo
