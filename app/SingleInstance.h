// One Corvane per user and settings folder: the first start listens on a local socket that only
// its user can reach; a later start connects, asks for the main window, and ends.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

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

    // The socket's name: the user and the settings folder.
    static QString ServerName();

private:
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onOpen;
};
