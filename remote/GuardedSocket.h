#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <functional>

#include "ClientFrameCheck.h"

namespace padchorus {

// One connection to the remote editor, watched below HTTP and the WebSocket: every byte the
// client sends passes through readData exactly once (the socket is unbuffered), and every
// byte the program sends, WebSocket pongs and close frames included, through writeData. So
// the limits hold whatever Qt's HTTP and WebSocket code make of the bytes:
// - a request must arrive whole, at most kMaxRequestBytes, within kRequestTimeoutMs of the
//   connection or of the previous answer, so a client that sends nothing, or a byte at a
//   time, cannot hold a connection;
// - once a WebSocket, each frame the client sends must be masked;
// - at most kMaxUnsentBytes may wait for a client that does not read.
// A connection that breaks a limit is reported once and aborted. Message thread only.
class GuardedSocket : public QTcpSocket {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
    static constexpr qint64 kRequestTimeoutMs = 10 * 1000;

    using Report = std::function<void(const QHostAddress& peer, const QString& reason)>;

    GuardedSocket(Report report, QObject* parent);

    bool adopt(qintptr descriptor);
    QHostAddress peer() const { return peer_; }

    // The request was answered; the next one gets a fresh deadline and byte allowance.
    void requestAnswered();
    // The WebSocket handshake was accepted. False when the client already sent more than the
    // handshake: it must wait for the answer first.
    bool beginWebSocket();
    bool isWebSocket() const { return webSocket_; }
    bool isOverdue() const { return !webSocket_ && deadline_.hasExpired(); }
    bool isCut() const { return cut_; }

    // Reports the reason and aborts the connection once the current call has returned.
    void cut(const QString& reason);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void watchRequest(const char* data, qint64 size);

    Report report_;
    QHostAddress peer_;
    QDeadlineTimer deadline_;
    qint64 requestBytes_ = 0;
    QByteArray requestEnd_;
    ClientFrameCheck frames_;
    bool webSocket_ = false;
    bool cut_ = false;
};

}  // namespace padchorus
