#include "GuardedTcpServer.h"

#include <map>

namespace padchorus {

namespace {

constexpr int kSweepIntervalMs = 1000;

bool isOpen(const QPointer<GuardedSocket>& socket) {
    return socket && !socket->isCut() && socket->state() != QAbstractSocket::UnconnectedState;
}

}  // namespace

GuardedTcpServer::GuardedTcpServer(int maxConnections, GuardedSocket::Report report,
                                   QObject* parent)
    : QTcpServer(parent), maxConnections_(maxConnections), report_(std::move(report)) {
    connect(&sweep_, &QTimer::timeout, this, &GuardedTcpServer::closeOverdue);
    sweep_.start(kSweepIntervalMs);
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new GuardedSocket(report_, this);
    forgetClosed();
    if (!socket->adopt(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peer();
    if (connectionsFrom(peer) >= kMaxConnectionsPerAddress) {
        report_(peer, QStringLiteral("more than %1 connections from one address")
                          .arg(kMaxConnectionsPerAddress));
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!makeRoomFor(peer)) {
        report_(peer, QStringLiteral("more than %1 connections in all").arg(maxConnections_));
        socket->abort();
        socket->deleteLater();
        return;
    }
    open_.append(socket);
    addPendingConnection(socket);
}

GuardedSocket* GuardedTcpServer::connectionFrom(const QHostAddress& peer, quint16 peerPort) const {
    for (const QPointer<GuardedSocket>& socket : open_) {
        if (isOpen(socket) && socket->peer() == peer && socket->peerPort() == peerPort) {
            return socket;
        }
    }
    return nullptr;
}

int GuardedTcpServer::connectionsFrom(const QHostAddress& peer) const {
    int count = 0;
    for (const QPointer<GuardedSocket>& socket : open_) {
        if (isOpen(socket) && socket->peer() == peer) ++count;
    }
    return count;
}

bool GuardedTcpServer::makeRoomFor(const QHostAddress& peer) {
    if (open_.size() < maxConnections_) return true;
    std::map<QString, int> unanswered;
    GuardedSocket* oldest = nullptr;
    int most = 0;
    for (const QPointer<GuardedSocket>& socket : open_) {
        if (!isOpen(socket) || socket->isWebSocket()) continue;
        const int count = ++unanswered[socket->peer().toString()];
        if (count > most) most = count;
    }
    for (const QPointer<GuardedSocket>& socket : open_) {
        if (isOpen(socket) && !socket->isWebSocket() &&
            unanswered[socket->peer().toString()] == most) {
            oldest = socket;
            break;
        }
    }
    if (!oldest || most <= connectionsFrom(peer)) return false;
    report_(oldest->peer(), QStringLiteral("made way for a connection from another address"));
    open_.removeOne(oldest);
    oldest->abort();
    return true;
}

void GuardedTcpServer::closeOverdue() {
    forgetClosed();
    for (const QPointer<GuardedSocket>& socket : open_) {
        if (isOpen(socket) && socket->isOverdue()) {
            socket->cut(QStringLiteral("did not send a whole request within %1 s")
                            .arg(GuardedSocket::kRequestTimeoutMs / 1000));
        }
    }
}

void GuardedTcpServer::forgetClosed() {
    open_.removeIf([](const QPointer<GuardedSocket>& socket) { return !isOpen(socket); });
}

}  // namespace padchorus
