// The Qt side of the window tests: one offscreen application for the test program, and waiting
// on the window thread while its events keep running.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace testsupport {

// The application goes when the tests are done, before the program's static objects, which Qt
// still needs while it takes its windows down.
class cApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete QCoreApplication::instance();
    }
};

inline QApplication* EnsureApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::AddGlobalTestEnvironment(new cApplicationEnvironment);
    return app;
}

// Runs the event loop until done() holds or the time is up; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void Pump(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

// Runs f from the event loop as soon as it is back there: inside a modal dialog's own loop.
inline void Soon(std::function<void()> f) {
    QTimer::singleShot(0, std::move(f));
}

}  // namespace testsupport
