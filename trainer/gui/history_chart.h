#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "trainer/gui/history_scales.h"
#include "trainer/practice/play_result.h"

namespace tarvelo {

// Which value axis a line of the History plot is drawn against.
enum class HistoryAxis { accuracy, score, tempo };

// One line of the History plot: (play-through, value) points, oldest first, as drawn.
struct HistoryLine {
    QString name;
    QColor colour;
    Qt::PenStyle style;
    HistoryAxis axis;
    QList<QPointF> points;
    bool visible = true; // a line without points is neither drawn nor in the legend
};

// Accuracy, score and tempo of one song's results over its play-throughs, oldest on the left,
// each on its own axis; the dynamics accuracy of the results that judged dynamics beside the
// accuracy, on its axis. Pointing at the plot names the nearest play-through's figures.
class HistoryChartView final : public QWidget {
    Q_OBJECT
  public:
    explicit HistoryChartView(QWidget* parent = nullptr);

    void show_results(const std::vector<PlayResult>& newest_first);
    int count() const { return static_cast<int>(points_.size()); }
    // The figures of play-through n (1 = the oldest) in one line; empty outside 1..count().
    QString point_text(int n) const;

    const HistoryLine& accuracy_series() const { return lines_[0]; }
    const HistoryLine& dynamics_series() const { return lines_[1]; }
    const HistoryLine& score_series() const { return lines_[2]; }
    const HistoryLine& tempo_series() const { return lines_[3]; }
    const HistoryScales& scales() const { return scales_; }
    // Whether the points are marked (few results) or only joined.
    bool markers() const { return markers_; }
    // The play-through drawn nearest to x in the widget; 0 when there is none.
    int play_through_at(double x) const;

  signals:
    void pointed_at(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    struct Point {
        std::int64_t unix_time;
        double accuracy;
        long long score;
        int tempo;
        int pass;
        std::optional<double> dynamics; // the dynamics accuracy, where dynamics were judged
    };
    // Where the parts go at the widget's size.
    struct Layout {
        QRectF card;      // the plot's background
        QRectF plot;      // the lines' area, inside the axes
        double tempo_x;   // the tempo axis' line, right of the score axis
    };

    Layout layout() const;
    const AxisScale& scale_of(HistoryAxis axis) const;

    HistoryLine lines_[4];
    HistoryScales scales_;
    bool markers_ = true;
    std::vector<Point> points_; // oldest first
};

} // namespace tarvelo
