#pragma once

#include <QColor>
#include <QString>
#include <cstddef>

#include "trainer/chart/vocabulary.h"
#include "trainer/display/views.h"

namespace tarvelo {

// The rows of a per-lane table: one per lane in LANE_ORDER, then "All" (row LANE_ORDER.size()).

// A row's name: the lane's label, or "All".
inline QString lane_row_name(std::size_t row) {
    return row == LANE_ORDER.size() ? QStringLiteral("All")
                                    : QString::fromStdString(note_label(LANE_ORDER[row]));
}

// A row's text colour: the lane's colour, or `total` for "All".
inline QColor lane_row_color(const LaneColors& colors, std::size_t row, const QColor& total) {
    return row == LANE_ORDER.size() ? total
                                    : QColor(QString::fromStdString(views::lane_color(
                                          colors, LANE_ORDER[row], views::DEFAULT_LABEL)));
}

} // namespace tarvelo
