#pragma once

#include <QColor>
#include <QString>
#include <cstddef>

#include "trainer/app/app.h"
#include "trainer/chart/lane_pairs.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/display/views.h"

namespace tarvelo {

// The rows of a per-lane table: one per lane in LANE_ORDER, then "All" (row LANE_ORDER.size()).

// A row's name: the lane's label, or "All". Where the song's chart pairs the lane with a tom,
// the pair's name: the tom's strokes are counted there.
inline QString lane_row_name(std::size_t row, bool paired_lanes = false) {
    if (row == LANE_ORDER.size()) {
        return QStringLiteral("All");
    }
    if (const LanePair* pair = paired_lanes ? shown_pair_of(LANE_ORDER[row]) : nullptr) {
        return QString::fromUtf8(pair->label.data(), static_cast<int>(pair->label.size()));
    }
    return QString::fromStdString(note_label(LANE_ORDER[row]));
}

// Whether the App's loaded chart pairs lanes.
inline bool song_pairs_lanes(const App& app) {
    return app.song().chart && app.song().chart->paired_lanes;
}

// A row's text colour: the lane's colour, or `total` for "All".
inline QColor lane_row_color(const LaneColors& colors, std::size_t row, const QColor& total) {
    return row == LANE_ORDER.size() ? total
                                    : QColor(QString::fromStdString(views::lane_color(
                                          colors, LANE_ORDER[row], views::DEFAULT_LABEL)));
}

} // namespace tarvelo
