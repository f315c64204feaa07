#pragma once

#include <QChartView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "trainer/practice/play_result.h"

class QLineSeries;
class QValueAxis;

namespace tarvelo {

// Accuracy, score and tempo of one song's results over its play-throughs, oldest on the left,
// each on its own axis; the dynamics accuracy of the results that judged dynamics beside the
// accuracy, on its axis. Pointing at the plot names the nearest play-through's figures.
class HistoryChartView final : public QChartView {
    Q_OBJECT
  public:
    explicit HistoryChartView(QWidget* parent = nullptr);

    void show_results(const std::vector<PlayResult>& newest_first);
    int count() const { return static_cast<int>(points_.size()); }
    // The figures of play-through n (1 = the oldest) in one line; empty outside 1..count().
    QString point_text(int n) const;

    QLineSeries* accuracy_series() const { return accuracy_; }
    QLineSeries* score_series() const { return score_; }
    QLineSeries* tempo_series() const { return tempo_; }
    QLineSeries* dynamics_series() const { return dynamics_; }

  signals:
    void pointed_at(const QString& text);

  protected:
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

    QLineSeries* accuracy_;
    QLineSeries* score_;
    QLineSeries* tempo_;
    QLineSeries* dynamics_;
    QValueAxis* x_axis_;
    QValueAxis* accuracy_axis_;
    QValueAxis* score_axis_;
    QValueAxis* tempo_axis_;
    std::vector<Point> points_; // oldest first
};

} // namespace tarvelo
