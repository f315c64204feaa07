#pragma once

#include <string>

class QWidget;

namespace tarvelo {

// Gives a window the application's icon, the image at icon_path; an icon that cannot be read
// is ignored.
void apply_icon(QWidget* window, const std::string& icon_path);

} // namespace tarvelo
