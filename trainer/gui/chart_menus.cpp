#include "trainer/gui/chart_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "trainer/app/app.h"
#include "trainer/chart/drum_part.h"

namespace tarvelo {

void build_chart_menus(QMenuBar* bar, App& app) {
    QMenu* difficulty = bar->addMenu(QStringLiteral("Difficulty"));
    auto* group = new QActionGroup(difficulty);
    group->setExclusive(true);
    std::vector<QAction*> entries;
    for (Difficulty d :
         {Difficulty::expert, Difficulty::hard, Difficulty::medium, Difficulty::easy}) {
        const std::string name(difficulty_name(d));
        QAction* entry = difficulty->addAction(QString::fromStdString(name));
        entry->setCheckable(true);
        group->addAction(entry);
        entries.push_back(entry);
        QObject::connect(entry, &QAction::triggered, difficulty,
                         [&app, name] { app.choose_difficulty(name); });
    }
    auto show = [entries](const std::string& chosen) {
        for (QAction* entry : entries) {
            const QSignalBlocker block(entry);
            entry->setChecked(entry->text().toStdString() == chosen);
        }
    };
    show(app.fields().chart_difficulty.get());
    app.fields().chart_difficulty.on_change(show);

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    QAction* dynamics = view->addAction(QStringLiteral("Show dynamics"));
    dynamics->setCheckable(true);
    dynamics->setChecked(app.fields().show_dynamics.get());
    app.fields().show_dynamics.on_change([dynamics](bool on) {
        const QSignalBlocker block(dynamics);
        dynamics->setChecked(on);
    });
    QObject::connect(dynamics, &QAction::toggled, view,
                     [&app](bool on) { app.switch_show_dynamics(on); });
}

} // namespace tarvelo
