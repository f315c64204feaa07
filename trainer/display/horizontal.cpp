#include "trainer/app/app.h"

namespace tarvelo {

void App::_draw_horizontal(int, int) {}

} // namespace tarvelo
