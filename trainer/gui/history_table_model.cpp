#include "trainer/gui/history_table_model.h"

namespace tarvelo {

namespace {

enum Column {
    TIME,
    TEMPO,
    ACCURACY,
    SCORE,
    PERFECT,
    GREAT,
    GOOD,
    MISS,
    EXTRA,
    UNPLAYED,
    COMBO,
    PASS
};

QString number(double v) {
    return QString::number(v, 'g', 10);
}

// "" for a play-through, "2 (bars 5–8)" for a pass of the loop.
QString pass_text(const PlayResult& r) {
    if (r.pass <= 0) {
        return {};
    }
    QString text = QString::number(r.pass);
    if (r.section) {
        const QString span = number(r.section->from) + QChar(0x2013) + number(r.section->to);
        text += r.section->in_bars ? QStringLiteral(" (bars %1)").arg(span)
                                   : QStringLiteral(" (%1 s)").arg(span);
    }
    return text;
}

} // namespace

QString local_time_text(std::int64_t unix_time) {
    // "2026-12-15T11:22:33+01:00": the date and the minute are what a reader compares.
    const QString iso = QString::fromStdString(iso_local_time(unix_time));
    return iso.left(10) + QLatin1Char(' ') + iso.mid(11, 5);
}

QString percent_text(double percent) {
    return QString::number(percent, 'f', 1);
}

const QStringList& HistoryTableModel::column_titles() {
    static const QStringList titles = {"Time",    "Tempo %",  "Accuracy %", "Score",
                                       "Perfect", "Great",    "Good",       "Miss",
                                       "Extra",   "Unplayed", "Max combo",  "Pass"};
    return titles;
}

void HistoryTableModel::set_results(std::vector<PlayResult> results) {
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(column_titles().size());
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == TIME || index.column() == PASS
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    const PlayResult& r = results_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case TIME:
        return local_time_text(r.unix_time);
    case TEMPO:
        return QString::number(r.tempo);
    case ACCURACY:
        return percent_text(r.accuracy);
    case SCORE:
        return QString::number(r.score);
    case PERFECT:
        return QString::number(r.perfect);
    case GREAT:
        return QString::number(r.great);
    case GOOD:
        return QString::number(r.good);
    case MISS:
        return QString::number(r.miss);
    case EXTRA:
        return QString::number(r.extra);
    case UNPLAYED:
        return QString::number(r.unplayed);
    case COMBO:
        return QString::number(r.max_combo);
    case PASS:
        return pass_text(r);
    default:
        return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < column_titles().size()) {
        return column_titles()[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tarvelo
