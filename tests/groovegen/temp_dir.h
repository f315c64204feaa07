#pragma once

#include "tests/support/temp_dir.h"

namespace tarvelo::groovegen::test {

using testing::names_in;
using testing::TempDir;
using testing::touch;

} // namespace tarvelo::groovegen::test
