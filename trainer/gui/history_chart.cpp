#include "trainer/gui/history_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "trainer/gui/history_table_model.h"

namespace tarvelo {

namespace {

const QString TITLE = QStringLiteral("Accuracy, score and tempo by play-through");
const QColor ACCURACY_COLOUR("#2e7d32");
const QColor SCORE_COLOUR("#1565c0");
const QColor TEMPO_COLOUR("#e65100");
const QColor DYNAMICS_COLOUR("#8e24aa");
const QColor GRID_COLOUR("#e0e0e0");

// Markers on every point, smoothed lines and lines two pixels wide help while there are few;
// beyond this they only cost time (a wide pen's outline costs several times a thin line).
constexpr int MARKERS_UP_TO = 60;

// Beyond this many points a line holds more points than the plot has pixels across.
constexpr int POINTS_DRAWN_IN_FULL = 2400;
constexpr int BUCKETS = 800;

// Room around and between the parts of the plot, in pixels.
constexpr double CARD_INSET = 9.0;
constexpr double PADDING = 12.0;
constexpr double TICK = 5.0;
constexpr double GAP = 4.0;
constexpr double MARKER_RADIUS = 3.0;
constexpr double LEGEND_BOX = 8.0;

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

QString tick_text(double value) { return QString::number(value, 'f', 0); }

double widest_tick(const QFontMetricsF& fm, const AxisScale& scale) {
    double widest = 0.0;
    for (double v : scale.ticks()) {
        widest = std::max(widest, fm.horizontalAdvance(tick_text(v)));
    }
    return widest;
}

QFont bold_font(QFont font) {
    font.setBold(true);
    return font;
}

double to_x(const QRectF& plot, const AxisScale& s, double v) {
    return plot.left() + (v - s.low) / (s.high - s.low) * plot.width();
}

double to_y(const QRectF& plot, const AxisScale& s, double v) {
    return plot.bottom() - (v - s.low) / (s.high - s.low) * plot.height();
}

// An axis title turned to read upwards, centred on (x, the plot's middle).
void draw_upright_title(QPainter& p, const QRectF& plot, double x, const QString& title) {
    p.save();
    p.translate(x, plot.center().y());
    p.rotate(-90.0);
    p.drawText(QRectF(-plot.height() / 2.0, -p.fontMetrics().height() / 2.0, plot.height(),
                      p.fontMetrics().height()),
               Qt::AlignCenter, title);
    p.restore();
}

// A vertical value axis at x: its line, its ticks with labels on the side `side` points to
// (-1 left, +1 right) and its title beyond the labels. Returns nothing; the labels' room was
// reserved by the layout.
void draw_value_axis(QPainter& p, const QRectF& plot, double x, int side, const AxisScale& s,
                     const QColor& colour, const QString& title, double label_width) {
    const QFontMetricsF fm(p.font());
    p.setPen(QPen(colour, 1.0));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    for (double v : s.ticks()) {
        const double y = to_y(plot, s, v);
        p.drawLine(QPointF(x, y), QPointF(x + side * TICK, y));
        const QRectF box(side < 0 ? x - TICK - GAP - label_width : x + TICK + GAP,
                         y - fm.height() / 2.0, label_width, fm.height());
        p.drawText(box, (side < 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   tick_text(v));
    }
    p.save();
    p.setFont(bold_font(p.font()));
    const double title_height = QFontMetricsF(p.font()).height();
    const double reach = TICK + GAP + label_width + GAP + title_height / 2.0;
    draw_upright_title(p, plot, x + side * reach, title);
    p.restore();
}

} // namespace

HistoryChartView::HistoryChartView(QWidget* parent)
    : QWidget(parent),
      lines_{{"Accuracy %", ACCURACY_COLOUR, Qt::SolidLine, HistoryAxis::accuracy, {}},
             {"Dynamics %", DYNAMICS_COLOUR, Qt::DotLine, HistoryAxis::accuracy, {}},
             {"Score", SCORE_COLOUR, Qt::SolidLine, HistoryAxis::score, {}},
             {"Tempo %", TEMPO_COLOUR, Qt::DashLine, HistoryAxis::tempo, {}}} {
    setAccessibleName(TITLE);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
    scales_ = history_scales(count(), top_score, low_tempo, high_tempo);
    markers_ = count() <= MARKERS_UP_TO;
    const QList<QPointF>* filled[] = {&accuracy, &dynamics, &score, &tempo};
    for (std::size_t i = 0; i < std::size(lines_); ++i) {
        lines_[i].points = thinned(*filled[i]);
    }
    // A song whose results judged no dynamics shows no line and no legend entry for them.
    lines_[1].visible = !dynamics.isEmpty();
    update();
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

const AxisScale& HistoryChartView::scale_of(HistoryAxis axis) const {
    switch (axis) {
    case HistoryAxis::accuracy:
        return scales_.accuracy;
    case HistoryAxis::score:
        return scales_.score;
    case HistoryAxis::tempo:
        break;
    }
    return scales_.tempo;
}

HistoryChartView::Layout HistoryChartView::layout() const {
    const QFontMetricsF fm(font());
    const QFontMetricsF bold(bold_font(font()));
    Layout l;
    l.card = QRectF(rect()).adjusted(CARD_INSET, CARD_INSET, -CARD_INSET, -CARD_INSET);
    // The title, the legend under it, then the plot.
    const double top = l.card.top() + PADDING + 2.0 * fm.height() + GAP * 2.0 + PADDING;
    const double left = l.card.left() + PADDING + bold.height() + GAP +
                        widest_tick(fm, scales_.accuracy) + GAP + TICK;
    const double score_room = TICK + GAP + widest_tick(fm, scales_.score) + GAP + bold.height();
    const double tempo_room = TICK + GAP + widest_tick(fm, scales_.tempo) + GAP + bold.height();
    const double right = l.card.right() - PADDING - tempo_room - 2.0 * GAP - score_room;
    const double bottom = l.card.bottom() - PADDING - bold.height() - GAP - fm.height() - TICK;
    l.plot = QRectF(QPointF(left, top), QPointF(std::max(right, left + 1.0),
                                                std::max(bottom, top + 1.0)));
    l.tempo_x = l.plot.right() + score_room + 2.0 * GAP;
    return l;
}

int HistoryChartView::play_through_at(double x) const {
    if (count() == 0) {
        return 0;
    }
    const QRectF plot = layout().plot;
    const AxisScale& s = scales_.play_through;
    const double value = s.low + (x - plot.left()) / plot.width() * (s.high - s.low);
    const auto n = std::lround(value);
    return n >= 1 && n <= count() ? static_cast<int>(n) : 0;
}

void HistoryChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Layout l = layout();
    const QFontMetricsF fm(font());
    const QColor text = palette().color(QPalette::WindowText);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(l.card, 5.0, 5.0);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The title and, under it, the legend of the lines shown.
    const double title_top = l.card.top() + PADDING;
    p.setPen(text);
    p.drawText(QRectF(l.card.left(), title_top, l.card.width(), fm.height()), Qt::AlignCenter,
               TITLE);
    double legend_width = 0.0;
    for (const HistoryLine& line : lines_) {
        if (line.visible) {
            legend_width += LEGEND_BOX + GAP + fm.horizontalAdvance(line.name) + 2.0 * GAP;
        }
    }
    double at = l.card.center().x() - legend_width / 2.0;
    const double legend_top = title_top + fm.height() + 2.0 * GAP;
    for (const HistoryLine& line : lines_) {
        if (!line.visible) {
            continue;
        }
        const double middle = legend_top + fm.height() / 2.0;
        p.setPen(line.colour.darker(130));
        p.setBrush(line.colour);
        p.drawRect(QRectF(at, middle - LEGEND_BOX / 2.0, LEGEND_BOX, LEGEND_BOX));
        p.setBrush(Qt::NoBrush);
        at += LEGEND_BOX + GAP;
        const double width = fm.horizontalAdvance(line.name);
        p.setPen(text);
        p.drawText(QRectF(at, legend_top, width + 1.0, fm.height()), Qt::AlignLeft, line.name);
        at += width + 2.0 * GAP;
    }

    // The grid: a line at each play-through tick and at each accuracy tick.
    const QRectF& plot = l.plot;
    p.setPen(QPen(GRID_COLOUR, 1.0));
    for (double v : scales_.play_through.ticks()) {
        const double x = to_x(plot, scales_.play_through, v);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (double v : scales_.accuracy.ticks()) {
        const double y = to_y(plot, scales_.accuracy, v);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    // The axes: play-throughs below, accuracy left, score and tempo right.
    p.setPen(QPen(text, 1.0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    for (double v : scales_.play_through.ticks()) {
        const double x = to_x(plot, scales_.play_through, v);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + TICK));
        p.drawText(QRectF(x - 50.0, plot.bottom() + TICK + GAP / 2.0, 100.0, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, tick_text(v));
    }
    p.save();
    p.setFont(bold_font(font()));
    p.drawText(QRectF(plot.left(), plot.bottom() + TICK + GAP / 2.0 + fm.height() + GAP,
                      plot.width(), QFontMetricsF(p.font()).height()),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Play-through"));
    p.restore();
    draw_value_axis(p, plot, plot.left(), -1, scales_.accuracy, ACCURACY_COLOUR, "Accuracy %",
                    widest_tick(fm, scales_.accuracy));
    draw_value_axis(p, plot, plot.right(), 1, scales_.score, SCORE_COLOUR, "Score",
                    widest_tick(fm, scales_.score));
    draw_value_axis(p, plot, l.tempo_x, 1, scales_.tempo, TEMPO_COLOUR, "Tempo %",
                    widest_tick(fm, scales_.tempo));

    // The lines, each over its own axis, with a marker on each point while there are few.
    p.setClipRect(plot.adjusted(-MARKER_RADIUS - 1.0, -MARKER_RADIUS - 1.0, MARKER_RADIUS + 1.0,
                                MARKER_RADIUS + 1.0));
    p.setRenderHint(QPainter::Antialiasing, markers_);
    for (const HistoryLine& line : lines_) {
        if (!line.visible || line.points.isEmpty()) {
            continue;
        }
        const AxisScale& s = scale_of(line.axis);
        QPolygonF drawn;
        drawn.reserve(line.points.size());
        for (const QPointF& pt : line.points) {
            drawn.append({to_x(plot, scales_.play_through, pt.x()), to_y(plot, s, pt.y())});
        }
        QPen pen(line.colour, markers_ ? 2.0 : 1.0);
        pen.setStyle(line.style);
        p.setPen(pen);
        p.drawPolyline(drawn);
        if (markers_) {
            p.setPen(Qt::NoPen);
            p.setBrush(line.colour);
            for (const QPointF& pt : drawn) {
                p.drawEllipse(pt, MARKER_RADIUS, MARKER_RADIUS);
            }
            p.setBrush(Qt::NoBrush);
        }
    }
}

void HistoryChartView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (const int n = play_through_at(event->position().x()); n > 0) {
        emit pointed_at(point_text(n));
    }
}

} // namespace tarvelo
