/*
 * Shows the window's errors and notices through Qt's static message box calls, which block until
 * the user closes the box.
 */
#include "groovegen/message_boxes.h"

#include <QMessageBox>

namespace tarvelo::groovegen {

void QtMessageBoxes::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void QtMessageBoxes::show_info(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

} // namespace tarvelo::groovegen
