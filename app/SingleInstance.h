// One Corvane per user and settings folder: the first start listens on a local socket in a
// folder that only its user can enter; a later start connects, makes sure the other end is
// its own user's, asks for the main window, and ends.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace app {

class cSingleInstance {
public:
    cSingleInstance();
    ~cSingleInstance();

    // True when no other instance runs; this one then answers later starts by calling
    // onOpenRequest on the window thread.
    bool Claim(std::function<void()> onOpenRequest);
    // Asks the running instance to open its main window and waits until it has; false when
    // it could not be reached.
    bool HandOver();
    void Release();
    // Prints the one line a second start leaves on its terminal.
    static void TellAlreadyRunning();

    // The socket's path: in the user's private runtime folder, named for the settings folder.
    // Empty when there is no private folder to be had.
    static QString ServerName();

private:
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onOpen;
};

}  // namespace app
