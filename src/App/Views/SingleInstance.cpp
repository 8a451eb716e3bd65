/*
 * Hands the links of a later start to the app already running, over a local socket whose path both
 * sides derive from the same name. forwardToRunning() is the sending side; listen() and
 * readConnection() are the receiving side, which calls onLink once per line. Links travel as UTF-8
 * text, each ended by a newline. Call forwardToRunning() first and listen() only when it returned
 * false, because listen() may remove the socket it finds at that path.
 */
#include "SingleInstance.hpp"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
// A link longer than this is not one of ours.
constexpr qint64 maxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), path_(socketPath(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name + QStringLiteral(".socket"));
}

bool SingleInstance::forwardToRunning(const QStringList& links, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const auto& link : links)
        message += link.toUtf8() + '\n';
    // With no links a bare newline still goes out; readConnection() reads it as an empty line and
    // calls onLink with an empty string.
    if (links.isEmpty())
        message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by an app that ended without closing it: nobody answered on it.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) {
            spdlog::warn("one-instance socket unavailable: {}", server_->errorString().toStdString());
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] { readConnection(); });
    return true;
}

void SingleInstance::readConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied
    // here.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            // A line that has arrived only in part stays buffered until a later readyRead
            // completes it.
            while (socket->canReadLine()) {
                const QString link = QString::fromUtf8(socket->readLine()).trimmed();
                if (onLink)
                    onLink(link);
            }
        });
    }
}

} // namespace fleet
