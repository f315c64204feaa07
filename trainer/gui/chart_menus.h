#pragma once

#include <functional>

#include <QString>

#include "trainer/base/bound.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tarvelo {

class App;

// The "Difficulty" menu (the difficulty rhythm-game charts are read at) and the "View" menu
// ("Show dynamics"), bound to the App's values.
void build_chart_menus(QMenuBar* bar, App& app);

// A check entry that shows the flag (following its changes without running `toggled`) and
// runs `toggled` with the new state whenever the user changes it.
QAction* add_switch_entry(QMenu* menu, const QString& text, const BoundFlag& flag,
                          const std::function<void(bool)>& toggled);

} // namespace tarvelo
