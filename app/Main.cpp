// corvane: the tray application. "nowindow" on the command line starts it in the tray.
#include <QApplication>
#include <string>
#include <vector>

#include "app/CorvCore.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Halvorn"));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> args(argv + 1, argv + argc);
    cCorvCore* core = cCorvCore::Instance();
    int code = -1;
    if (core->Init(args)) code = core->Run();
    core->Shutdown();
    return code;
}
