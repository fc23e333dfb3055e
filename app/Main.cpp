// corvane: the tray application. "nowindow" on the command line starts it in the tray.
#include <QApplication>
#include <string>
#include <vector>

#include "app/CorvCore.h"
#include "core/Singleton.h"
#include "media/ProcessObjects.h"

int main(int argc, char** argv) {
    // The engine's objects outlive the application object: windows that Qt deletes as it ends
    // may still read the settings. The core uses Qt and ends while the application object
    // exists, after its Shutdown; the objects end in reverse, each joining its thread.
    cProcessObjects objects;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvorn"));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> args(argv + 1, argv + argc);
    core::cLifetime<cCorvCore> lifetime;
    cCorvCore* core = lifetime.Get();
    int code = -1;
    if (core->Init(args)) code = core->Run();
    core->Shutdown();
    return code;
}
