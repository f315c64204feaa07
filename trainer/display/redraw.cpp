#include "trainer/app/app.h"

namespace tarvelo {

void App::_redraw() {}
void App::_on_view_mode_change() {}
void App::_on_canvas_click(int, int) {}
void App::_preload_icons() {}

} // namespace tarvelo
