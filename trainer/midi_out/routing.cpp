#include "trainer/app/app.h"

namespace tarvelo {

void App::route_output(double) {}
bool App::_should_send(const midi::Message&, int) const { return false; }
midi::Message App::_normalize_msg(const midi::Message& msg) const { return msg; }
midi::Message App::_map_outgoing_drum_note(const midi::Message& msg, int) const { return msg; }

} // namespace tarvelo
