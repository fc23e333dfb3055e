#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdio>

#include "core/FileSystem.h"
#include "core/Language.h"
#include "core/TextBuffer.h"
#include "platform/KnownFolders.h"
#include "platform/ProgramFiles.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

namespace {

constexpr char kOpenRequest[] = "open\n";
constexpr char kOpenAnswer[] = "ok\n";
constexpr qint64 kMaxRequest = 64;

QString ConfigFolder() {
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && xdg.startsWith('/')) return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

// Whether the process at the other end runs as this user. The socket lives in a folder only
// this user can enter; this holds also where a file system ignores the folder's rights, and
// it is checked by both ends.
bool PeerIsUser(QLocalSocket* socket) {
    return platform::LocalPeerIsThisUser(static_cast<intptr_t>(socket->socketDescriptor()));
}

}  // namespace

cSingleInstance::cSingleInstance() = default;
cSingleInstance::~cSingleInstance() {
    Release();
}

QString cSingleInstance::ServerName() {
    const std::u16string runtime = platform::PrivateRuntimeFolder();
    if (runtime.empty()) return {};
    QByteArray folder = QDir::cleanPath(ConfigFolder() + QStringLiteral("/Halvorn")).toUtf8();
    QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromStdU16String(runtime) + QStringLiteral("/corvane-%1").arg(QString::fromLatin1(hash));
}

bool cSingleInstance::Claim(std::function<void()> onOpenRequest) {
    m_onOpen = std::move(onOpenRequest);
    const QString name = ServerName();
    if (name.isEmpty()) return true;  // no private place for a socket: run, unguarded
    // Ask first: with restricted rights Qt makes the socket aside and moves it into place,
    // which would quietly take the name from a running instance.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            const bool ours = PeerIsUser(&probe);
            probe.abort();
            // Only an instance of this user's counts; anything else there is replaced.
            if (ours) return false;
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
    const QString name = ServerName();
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(3000)) return false;
    // Whoever answers must be this user's Corvane: nothing is asked of anyone else.
    if (!PeerIsUser(&socket)) return false;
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

void cSingleInstance::TellAlreadyRunning() {
    // In the user's language, read from the pack beside the program without touching the
    // settings or the log: this start changes nothing.
    const std::u16string language = core::LanguageForLocale();
    if (!language.empty()) {
        const std::u16string folder = platform::ProgramFilesFolder(platform::ProgramFiles::kLanguages);
        core::LoadLanguagePack(core::NativePath(core::JoinPath({folder, language + u".lang"})));
    }
    core::cTextBuffer text(256);
    text.LoadString(IDS_ALREADY_RUNNING);
    std::printf("%s\n", platform::ToUtf8(text.TextOrEmpty()).c_str());
    std::fflush(stdout);
}
