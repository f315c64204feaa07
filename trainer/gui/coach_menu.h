#pragma once

class QMenu;

namespace tarvelo {

class App;

// The Practice menu's metronome, gap click and demo entries, bound to the App's values.
void build_coach_menu(QMenu* practice, App& app);

} // namespace tarvelo
