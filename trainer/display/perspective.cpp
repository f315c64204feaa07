#include "trainer/app/app.h"

namespace tarvelo {

void App::_draw_perspective(int, int) {}

} // namespace tarvelo
