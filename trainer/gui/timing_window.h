#pragma once

#include <array>

#include <QDialog>

#include "trainer/chart/vocabulary.h"
#include "trainer/practice/timing_figures.h"

class QLabel;
class QPushButton;

namespace tarvelo {

class App;
class DynamicsTable;
class ErrorHistogram;
class OffsetBar;

// "Timing": the play-through's timing per lane, live. A row per lane with its counts, its mean
// signed error as a bar left (early) or right (late) of the centre, spread and accuracy; a
// histogram of all signed errors; and the stroke latency correction: suggested from the graded
// strokes, applied, reset. Large text in the lanes' colours, to be read from the kit.
class TimingWindow final : public QDialog {
    Q_OBJECT
  public:
    explicit TimingWindow(App& app, QWidget* parent = nullptr);

    // Reads the figures again (a timer does it ten times a second while the window shows).
    void refresh();

    QPushButton* suggest_button() const { return suggest_; }
    QPushButton* apply_button() const { return apply_; }
    QPushButton* reset_button() const { return reset_; }
    QLabel* suggestion_label() const { return suggestion_; }
    QLabel* correction_label() const { return correction_; }
    // The figures of a lane row (lane index), or of the "All" row (LANE_ORDER.size()).
    QLabel* figure(std::size_t row, std::size_t column) const {
        return rows_.at(row).cells.at(column);
    }
    OffsetBar* bar(std::size_t row) const { return rows_.at(row).bar; }
    QLabel* row_name(std::size_t row) const { return rows_.at(row).name; }
    ErrorHistogram* histogram() const { return histogram_; }
    DynamicsTable* dynamics() const { return dynamics_; }
    // The gap click's timing in heard and silent bars; hidden while the gap click is off.
    QLabel* gap_timing() const { return gap_; }
    // The groove feel of each lane with enough strokes: "Snare: lays back 12 ms, steady".
    QLabel* feel_label() const { return feel_; }

    // The figure columns, in their order.
    static constexpr std::array<const char*, 9> COLUMNS = {
        "Perfect", "Great", "Good", "Miss", "Extra", "Unplayed", "Mean", "Spread", "Accuracy"};

  private:
    struct Row {
        QLabel* name = nullptr;
        std::array<QLabel*, COLUMNS.size()> cells{};
        OffsetBar* bar = nullptr;
    };
    void show_row(Row& row, const LaneFigures& figures);
    void show_correction();
    void show_gap_timing();
    void show_feel(bool paired);

    App& app_;
    std::array<Row, LANE_ORDER.size() + 1> rows_;
    ErrorHistogram* histogram_ = nullptr;
    DynamicsTable* dynamics_ = nullptr;
    QLabel* gap_ = nullptr;
    QLabel* feel_ = nullptr;
    QLabel* correction_ = nullptr;
    QLabel* suggestion_ = nullptr;
    QPushButton* suggest_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reset_ = nullptr;
    CorrectionSuggestion suggested_;
};

// A mean signed error as a bar from the centre: to the left for early strokes, to the right for
// late ones, with the spread as a thin line on either side.
class OffsetBar final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double FULL_SCALE_MS = 60.0; // the bar reaches the edge here

    explicit OffsetBar(QWidget* parent = nullptr);
    void show_figures(bool any, double mean_ms, double spread_ms, const QColor& color);
    QSize sizeHint() const override { return {220, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool any_ = false;
    double mean_ms_ = 0.0;
    double spread_ms_ = 0.0;
    QColor color_;
};

// The signed errors of the play-through in 10 ms bins from -150 to +150 ms.
class ErrorHistogram final : public QWidget {
    Q_OBJECT
  public:
    explicit ErrorHistogram(QWidget* parent = nullptr);
    void show_bins(const std::array<int, TimingFigures::BINS>& bins);
    const std::array<int, TimingFigures::BINS>& bins() const { return bins_; }
    QSize sizeHint() const override { return {620, 160}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<int, TimingFigures::BINS> bins_{};
};

} // namespace tarvelo
