#include "trainer/gui/live_refresh.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace tarvelo {

LiveRefresh::LiveRefresh(QWidget* window, int interval_ms, std::function<void()> refresh)
    : QObject(window), refresh_(std::move(refresh)) {
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, [this] { refresh_(); });
    window->installEventFilter(this);
    if (window->isVisible()) {
        timer_.start();
    }
}

bool LiveRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        refresh_();
        timer_.start();
    } else if (event->type() == QEvent::Hide) {
        timer_.stop();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarvelo
