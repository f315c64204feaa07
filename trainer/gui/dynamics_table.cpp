#include "trainer/gui/dynamics_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/lane_rows.h"

namespace tarvelo {

DynamicsTable::DynamicsTable(App& app, const QColor& text, const QColor& dim, QWidget* parent)
    : QWidget(parent), app_(app) {
    grid_ = new QWidget(this);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    QLabel* heading = figure_label(grid_, dim, Qt::AlignLeft);
    heading->setText(QStringLiteral("Dynamics"));
    grid->addWidget(heading, 0, 0);
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        QLabel* h = figure_label(grid_, dim, Qt::AlignRight);
        h->setText(QString::fromUtf8(COLUMNS[c]));
        grid->addWidget(h, 0, static_cast<int>(c) + 1);
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const QColor color = lane_row_color(app.display().lane_colors, r, text);
        names_[r] = figure_label(grid_, color, Qt::AlignLeft);
        grid->addWidget(names_[r], static_cast<int>(r) + 1, 0);
        for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
            rows_[r][c] = figure_label(grid_, color, Qt::AlignRight);
            grid->addWidget(rows_[r][c], static_cast<int>(r) + 1, static_cast<int>(c) + 1);
        }
    }
    // The figures stay together at the left, under the timing's first columns.
    grid->setColumnStretch(static_cast<int>(COLUMNS.size()) + 1, 1);
    none_ = figure_label(this, dim, Qt::AlignLeft);
    none_->setText(QString::fromUtf8(NO_DYNAMICS));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grid_);
    column->addWidget(none_);
    refresh();
}

void DynamicsTable::refresh() {
    const bool paired = song_pairs_lanes(app_);
    for (std::size_t r = 0; r < names_.size(); ++r) {
        names_[r]->setText(lane_row_name(r, paired));
    }
    show_figures(app_.judging().song_dynamics.present, app_.dynamics_figures());
}

void DynamicsTable::show_figures(bool present, const DynamicsFigures& figures) {
    grid_->setVisible(present);
    none_->setVisible(!present);
    if (!present) {
        return;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        show_row(r, r == LANE_ORDER.size() ? figures.total() : figures.lane(static_cast<int>(r)));
    }
}

void DynamicsTable::show_row(std::size_t row, const LaneDynamicsFigures& f) {
    auto& cells = rows_[row];
    cells[0]->setText(f.judged > 0
                          ? QString::fromStdString(one_decimal(f.accuracy())) + QStringLiteral(" %")
                          : QStringLiteral("-"));
    cells[1]->setText(f.normal_count >= 2 ? QStringLiteral("\u00B1") +
                                                QString::fromStdString(one_decimal(f.evenness()))
                                          : QStringLiteral("-"));
    cells[2]->setText(QString::number(f.too_soft));
    cells[3]->setText(QString::number(f.too_loud));
}

} // namespace tarvelo
