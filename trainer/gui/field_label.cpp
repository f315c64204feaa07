#include "trainer/gui/field_label.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace tarvelo {

QLabel* label_for(QWidget* field, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(text);
    return label;
}

void present(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tarvelo
