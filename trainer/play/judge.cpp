#include "trainer/app/app.h"

namespace tarvelo {

void App::_on_hit(int, double) {}

} // namespace tarvelo
