#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "trainer/practice/play_result.h"

namespace tarvelo {

// The results of one song as table rows, in the order given (the window gives newest first).
// Cells are produced when the view asks for them, so a long history costs nothing up front.
class HistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    static const QStringList& column_titles();

    void set_results(std::vector<PlayResult> results);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<PlayResult> results_;
};

// Texts shared by the table and the chart.
QString local_time_text(std::int64_t unix_time); // "2026-12-15 11:22"
QString percent_text(double percent);            // one decimal: "93.5"

} // namespace tarvelo
