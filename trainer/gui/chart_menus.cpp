#include "trainer/gui/chart_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "trainer/app/app.h"
#include "trainer/chart/drum_part.h"
#ifdef TARVELO_HAVE_NOTATION
#include "trainer/gui/notation_files.h"
#endif

namespace tarvelo {

QAction* add_switch_entry(QMenu* menu, const QString& text, const BoundFlag& flag,
                          const std::function<void(bool)>& toggled) {
    QAction* entry = menu->addAction(text);
    entry->setCheckable(true);
    entry->setChecked(flag.get());
    flag.on_change([entry](bool on) {
        const QSignalBlocker block(entry);
        entry->setChecked(on);
    });
    QObject::connect(entry, &QAction::toggled, menu, toggled);
    return entry;
}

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
    add_switch_entry(view, QStringLiteral("Show dynamics"), app.fields().show_dynamics,
                     [&app](bool on) { app.switch_show_dynamics(on); });
#ifdef TARVELO_HAVE_NOTATION
    add_notation_entries(view, app, bar->window());
#endif
}

} // namespace tarvelo
