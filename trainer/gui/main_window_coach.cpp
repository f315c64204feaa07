#include <QAction>
#include <QMenu>

#include "trainer/gui/coach_windows.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/main_window.h"

namespace tarvelo {

void MainWindow::build_coach_menus() {
    practice_menu_->addAction(QStringLiteral("Weak spots"), this,
                              [this] { open_weak_spots_window(); });
    QAction* bars = practice_menu_->addAction(QStringLiteral("Bars on the progress line"));
    bind_flag(ui_app_->fields().bars_on_progress, bars);
    connect(bars, &QAction::toggled, this,
            [this](bool on) { ui_app_->switch_bars_on_progress_line(on); });
}

void MainWindow::offer_calibration() {
    if (offer_calibration_ && app_->offers_calibration()) {
        app_->calibration_offered();
        open_calibration_window();
    }
}

void MainWindow::open_weak_spots_window() {
    if (weak_spots_window_ == nullptr) {
        weak_spots_window_ = new WeakSpotsWindow(*ui_app_, this);
    } else if (weak_spots_window_->isVisible()) {
        weak_spots_window_->refresh(); // a hidden one reads the history as it is shown
    }
    present(weak_spots_window_);
}

void MainWindow::open_calibration_window() {
    if (calibration_window_ == nullptr) {
        calibration_window_ = new CalibrationWindow(*ui_app_, clock_, this);
    }
    present(calibration_window_);
}

void MainWindow::show_summary() {
    if (summary_panel_ == nullptr) {
        summary_panel_ = new SummaryPanel(*ui_app_, this); // made with the summary in it
        // Shown beside the highway without taking the keys from it: the play-through runs on.
        summary_panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        summary_panel_->refresh();
    }
    summary_panel_->show();
    summary_panel_->raise();
}

} // namespace tarvelo
