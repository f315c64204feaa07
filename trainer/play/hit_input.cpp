#include "trainer/app/app.h"

namespace tarvelo {

void App::_on_key_hit(const std::string&) {}
void App::_midi_callback(std::span<const std::uint8_t>) {}
void App::_on_sim_toggle() {}
void App::_sim_loop() {}
void App::stop_simulator() {}

} // namespace tarvelo
