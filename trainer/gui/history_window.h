#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QTableView;

namespace tarvelo {

class HistoryDb;
class HistoryChartView;
class HistoryTableModel;

// The "History" window: one song's results as a chart over its play-throughs and as a table,
// newest first. Top-level and non-modal; it reads the database when built and at refresh().
class HistoryWindow final : public QDialog {
    Q_OBJECT
  public:
    // song: the one to show first (the loaded song), also while it has no results yet; empty
    // shows the first song that has results.
    HistoryWindow(HistoryDb& db, const std::string& song, QWidget* parent = nullptr);

    // Reads the database again (after a result was recorded), keeping the chosen song.
    void refresh();
    // Shows the song, also while it has no results yet.
    void show_song(const std::string& song);

    QComboBox* song_box() const { return song_box_; }
    HistoryChartView* chart_view() const { return chart_; }
    QTableView* table() const { return table_; }
    QLabel* summary_label() const { return summary_; }
    QLabel* point_label() const { return point_; }
    // The groove feel per lane of the song's latest result.
    QLabel* feel_label() const { return feel_; }

  private:
    void fill_song_box(const std::string& song);
    void load(const std::string& song);
    void show_feel(const std::string& song);

    HistoryDb& db_;
    std::string wanted_; // the song asked for, listed even without results
    QComboBox* song_box_;
    QLabel* summary_;
    HistoryChartView* chart_;
    QLabel* point_;
    QLabel* feel_;
    HistoryTableModel* model_;
    QTableView* table_;
};

} // namespace tarvelo
