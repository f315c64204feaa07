#pragma once

#include <QDialog>
#include <vector>

#include "trainer/practice/drill.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvelo {

class App;
class Clock;

// A list of bar spans with "Practise", which drills the chosen one (the first where none is
// chosen) in the loop with the speed trainer.
class SpotList final : public QWidget {
    Q_OBJECT
  public:
    SpotList(App& app, const QString& heading, QWidget* parent = nullptr);
    void show_spots(std::vector<RankedSpot> spots, const QString& none);
    QListWidget* list() const { return list_; }
    QPushButton* practise_button() const { return practise_; }

  private:
    App& app_;
    std::vector<RankedSpot> spots_;
    QListWidget* list_;
    QPushButton* practise_;
};

// "Weak spots": the loaded song's weak bar spans over its last play-throughs, worst first.
// Read again each time it is shown.
class WeakSpotsWindow final : public QDialog {
    Q_OBJECT
  public:
    explicit WeakSpotsWindow(App& app, QWidget* parent = nullptr);
    void refresh();
    QLabel* song_label() const { return song_; }
    SpotList* spots() const { return spots_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    App& app_;
    QLabel* song_;
    SpotList* spots_;
};

// "Results": the summary of the play-through that passed the chart's end: accuracy,
// dynamics, the feel per lane and its three weakest bars.
class SummaryPanel final : public QDialog {
    Q_OBJECT
  public:
    explicit SummaryPanel(App& app, QWidget* parent = nullptr);
    // Shows the App's summary (nothing changes without one).
    void refresh();
    QLabel* text_label() const { return text_; }
    SpotList* bars() const { return bars_; }

  private:
    App& app_;
    QLabel* text_;
    SpotList* bars_;
};

// "Calibrate…": the clicks of the calibration, a beat that flashes with them, how many strokes
// came and the outcome; "Start" begins a run, also a retry.
class CalibrationWindow final : public QDialog {
    Q_OBJECT
  public:
    CalibrationWindow(App& app, const Clock& clock, QWidget* parent = nullptr);
    void refresh();
    QLabel* beat() const { return beat_; }
    QLabel* state_label() const { return state_; }
    QPushButton* start_button() const { return start_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    App& app_;
    const Clock& clock_;
    QLabel* beat_;
    QLabel* state_;
    QPushButton* start_;
};

} // namespace tarvelo
