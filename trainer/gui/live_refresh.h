#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace tarvelo {

// Keeps a window's live figures current: `refresh` runs each time the window is shown and then
// every `interval_ms` while it stays shown; a hidden window wakes nobody. Owned by the window.
class LiveRefresh : public QObject {
  public:
    LiveRefresh(QWidget* window, int interval_ms, std::function<void()> refresh);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTimer timer_;
    std::function<void()> refresh_;
};

} // namespace tarvelo
