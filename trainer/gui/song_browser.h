#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "trainer/library/song_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace tarvelo {

// The song table over the index held in memory: cells are made when the view asks for them,
// so twelve thousand songs cost their rows and no widget items.
class SongTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    library::SongTable& table() { return table_; }
    const library::SongTable& table() const { return table_; }
    // Every change of the table's rows goes through here, so that the view follows.
    void change(const std::function<void(library::SongTable&)>& fn);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    library::SongTable table_;
};

// The "Songs" window: the index as a table with search as you type, filters and a sort by
// every column; Enter or a double click chooses the song. Top-level and non-modal.
class SongBrowser final : public QWidget {
    Q_OBJECT
  public:
    explicit SongBrowser(QWidget* parent = nullptr);

    // The song chosen with Enter or a double click, by its key.
    std::function<void(const std::string& key)> on_choose;

    void set_songs(std::vector<library::SongRecord> songs);
    void set_stats(std::map<std::string, library::PlayStats> stats);
    // The line under the table: what is shown of how many, and a scan's progress.
    void set_progress(const std::string& text);
    // Puts the cursor on the song where it is shown.
    void select(const std::string& key);

    QLineEdit* search_field() const { return search_; }
    QComboBox* drums_box() const { return drums_; }
    QCheckBox* audio_box() const { return audio_; }
    QCheckBox* dynamics_box() const { return dynamics_; }
    QComboBox* difficulty_box() const { return difficulty_; }
    QComboBox* type_box() const { return type_; }
    QTableView* table() const { return view_; }
    SongTableModel* model() const { return model_; }
    QLabel* count_label() const { return count_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void apply_filter();
    void choose_current();
    void show_count();
    std::string current_key() const;

    QLineEdit* search_;
    QComboBox* drums_;
    QCheckBox* audio_;
    QCheckBox* dynamics_;
    QComboBox* difficulty_;
    QComboBox* type_;
    SongTableModel* model_;
    QTableView* view_;
    QLabel* count_;
    std::string progress_;
};

} // namespace tarvelo
