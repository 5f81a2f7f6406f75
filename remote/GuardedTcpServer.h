#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include "GuardedSocket.h"

namespace padchorus {

// Accepts the remote editor's connections as GuardedSockets and keeps their number bounded:
// kMaxConnectionsPerAddress from one address, and a cap for all together that stays below the
// process's descriptor limit. When the cap is reached, a newcomer from an address holding fewer
// connections takes the place of the oldest unanswered connection of the address holding the
// most, so neighbours flooding from many addresses cannot lock a browser out for long; once a
// second it closes the connections whose request is overdue. Message thread only.
class GuardedTcpServer : public QTcpServer {
public:
    static constexpr int kMaxConnectionsPerAddress = 32;

    GuardedTcpServer(int maxConnections, GuardedSocket::Report report, QObject* parent);

    // The open connection from that address and port, or none.
    GuardedSocket* connectionFrom(const QHostAddress& peer, quint16 peerPort) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int connectionsFrom(const QHostAddress& peer) const;
    bool makeRoomFor(const QHostAddress& peer);
    void closeOverdue();
    void forgetClosed();

    int maxConnections_;
    GuardedSocket::Report report_;
    QList<QPointer<GuardedSocket>> open_;
    QTimer sweep_;
};

}  // namespace padchorus
