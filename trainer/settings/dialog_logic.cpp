#include "trainer/app/app.h"

namespace tarvelo {

void App::_open_track_mixer() {}
void App::apply_track_choice(const std::set<int>&, const std::set<int>&) {}
void App::_open_advanced_dialog() {}
void App::_on_advanced_changed() {}
void App::_open_lane_colors_dialog() {}
void App::apply_lane_color(int, const std::string&) {}

} // namespace tarvelo
