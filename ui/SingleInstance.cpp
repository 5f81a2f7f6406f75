#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace padchorus {

namespace {

constexpr int kAnswerWaitMs = 2000;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");

QString runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

}  // namespace

SingleInstance::SingleInstance() : lock_(lockFilePath()) {
    // Only a dead owner makes the lock stale: a running instance may hold it for weeks.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() {
    return runtimeFolder() + QStringLiteral("/padchorus.lock");
}

QString SingleInstance::socketPath() {
    return runtimeFolder() + QStringLiteral("/padchorus.socket");
}

bool SingleInstance::claim() {
    if (lock_.tryLock(0)) {
        listen();
        return true;
    }
    // Between taking the lock and listening the first instance needs a moment; the request
    // is retried for a short while rather than lost.
    notifyRunningInstance();
    return false;
}

void SingleInstance::setOnAnotherInstanceStarted(std::function<void()> callback) {
    onAnotherInstanceStarted_ = std::move(callback);
}

bool SingleInstance::notifyRunningInstance() {
    QDeadlineTimer deadline(kAnswerWaitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(kShowRequest);
            return socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(socketPath());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    server_->listen(socketPath());
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            const bool show = socket->readLine(64) == kShowRequest;
            socket->disconnectFromServer();
            if (show && onAnotherInstanceStarted_) onAnotherInstanceStarted_();
        });
    }
}

}  // namespace padchorus
