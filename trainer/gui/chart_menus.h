#pragma once

class QMenuBar;

namespace tarvelo {

class App;

// The "Difficulty" menu (the difficulty rhythm-game charts are read at) and the "View" menu
// ("Show dynamics"), bound to the App's values.
void build_chart_menus(QMenuBar* bar, App& app);

} // namespace tarvelo
