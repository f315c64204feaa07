#include "trainer/app/app.h"

namespace tarvelo {

bool App::_on_space_key() { return true; }
void App::_apply_tempo() {}
void App::_apply_offset() {}
void App::_apply_audio_lag() {}
void App::_start() {}
void App::_stop() {}
void App::_on_play_button() {}
void App::countdown_step() {}
void App::_reset_play() {}

} // namespace tarvelo
