#include "trainer/gui/app_icon.h"

#include <QIcon>
#include <QString>
#include <QWidget>

namespace tarvelo {

void apply_icon(QWidget* window, const std::string& icon_path) {
    window->setWindowIcon(QIcon(QString::fromStdString(icon_path)));
}

} // namespace tarvelo
