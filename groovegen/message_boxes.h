#pragma once

#include <QString>

class QWidget;

namespace tarvelo::groovegen {

// The window's modal boxes, behind a seam so offscreen tests can record them instead of blocking.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_info(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real boxes: QMessageBox, returning when the user dismisses them.
class QtMessageBoxes final : public MessageBoxes {
  public:
    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    void show_info(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace tarvelo::groovegen
