#pragma once

#include <QApplication>

namespace tarvelo::bench {

// The one QApplication of a benchmark program, offscreen unless the caller chose a platform.
inline QApplication& qt_app(const char* program) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace tarvelo::bench
