#include "trainer/app/app.h"

namespace tarvelo {

void App::_refresh_ports() {}
void App::_open_input() {}
void App::_open_port_dialog() {}
void App::apply_port_choice(const std::string&, const std::string&, const std::string&) {}
void App::_toggle_sound() {}
void App::_toggle_led() {}

} // namespace tarvelo
