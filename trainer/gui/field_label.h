#pragma once

class QLabel;
class QString;
class QWidget;

namespace tarvelo {

// A label for a field; a screen reader names the field by the label's text.
QLabel* label_for(QWidget* field, const QString& text, QWidget* parent);

// Brings a window to the front, shown and active.
void present(QWidget* window);

} // namespace tarvelo
