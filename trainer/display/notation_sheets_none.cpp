#include "trainer/display/notation_sheets.h"

namespace tarvelo {

// Built without notation: there is no sheet to draw, and no view that would draw one.
const notation::Sheet* NotationSheets::get(const MidiChart& /*chart*/, int /*w*/, int /*h*/) {
    return nullptr;
}

} // namespace tarvelo
