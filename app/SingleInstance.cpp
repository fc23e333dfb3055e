#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr char kOpenRequest[] = "open\n";
constexpr char kOpenAnswer[] = "ok\n";
constexpr qint64 kMaxRequest = 64;

QString ConfigFolder() {
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && xdg.startsWith('/')) return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

// Whether the process at the other end runs as this user (the socket file's rights already
// keep others out; this holds also where a file system ignores them).
bool PeerIsUser(QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

}  // namespace

cSingleInstance::cSingleInstance() = default;
cSingleInstance::~cSingleInstance() {
    Release();
}

QString cSingleInstance::ServerName() {
    QByteArray folder = QDir::cleanPath(ConfigFolder() + QStringLiteral("/Halvorn")).toUtf8();
    QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("corvane-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool cSingleInstance::Claim(std::function<void()> onOpenRequest) {
    m_onOpen = std::move(onOpenRequest);
    const QString name = ServerName();
    // Ask first: with restricted rights Qt makes the socket aside and moves it into place,
    // which would quietly take the name from a running instance.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false;
        }
    }
    // Nobody answers: whatever socket is left there belongs to an instance that has ended.
    QLocalServer::removeServer(name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_server.reset();
        return true;  // no socket to be had: run, unguarded, rather than not at all
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsUser(socket)) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
                    return;
                }
                QByteArray line = socket->readLine(kMaxRequest);
                if (line == kOpenRequest && m_onOpen) m_onOpen();
                socket->write(kOpenAnswer);
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool cSingleInstance::HandOver() {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(3000)) return false;
    socket.write(kOpenRequest);
    if (!socket.waitForBytesWritten(3000)) return false;
    // The running instance answers once its window is open (or was brought forward).
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000)) return false;
    return socket.readLine(kMaxRequest) == kOpenAnswer;
}

void cSingleInstance::Release() {
    if (m_server) m_server->close();
    m_server.reset();
}
