#pragma once

#include <array>

#include <QWidget>

#include "trainer/chart/vocabulary.h"
#include "trainer/practice/dynamics_figures.h"

class QLabel;

namespace tarvelo {

class App;

// The dynamics of the play-through in the Timing window: per lane and in total, the share of
// strokes with the right dynamics, how even the strokes on normal notes were (the spread of
// their velocity) and the strokes too soft and too loud. A song without dynamics says so
// instead.
class DynamicsTable final : public QWidget {
    Q_OBJECT
  public:
    DynamicsTable(App& app, const QColor& text, const QColor& dim, QWidget* parent = nullptr);

    // Reads the App's figures again.
    void refresh();
    // Shows these figures, or that the song has no dynamics.
    void show_figures(bool present, const DynamicsFigures& figures);

    // The figures of a lane row (lane index) or of the "All" row (LANE_ORDER.size()).
    QLabel* figure(std::size_t row, std::size_t column) const { return rows_.at(row).at(column); }
    QLabel* no_dynamics_label() const { return none_; }

    static constexpr std::array<const char*, 4> COLUMNS = {"Right dynamics", "Evenness", "Too soft",
                                                           "Too loud"};
    static constexpr const char* NO_DYNAMICS = "no dynamics in this song";

  private:
    void show_row(std::size_t row, const LaneDynamicsFigures& figures);

    App& app_;
    QWidget* grid_ = nullptr;
    QLabel* none_ = nullptr;
    std::array<std::array<QLabel*, COLUMNS.size()>, LANE_ORDER.size() + 1> rows_{};
    std::array<QLabel*, LANE_ORDER.size() + 1> names_{};
};

} // namespace tarvelo
