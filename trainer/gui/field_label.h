#pragma once

#include <Qt>

class QColor;
class QLabel;
class QString;
class QWidget;

namespace tarvelo {

// A label for a field; a screen reader names the field by the label's text.
QLabel* label_for(QWidget* field, const QString& text, QWidget* parent);

// A plain-text label of one figure in a practice table, in its colour.
QLabel* figure_label(QWidget* parent, const QColor& color, Qt::Alignment align = Qt::AlignRight);

// Brings a window to the front, shown and active.
void present(QWidget* window);

} // namespace tarvelo
