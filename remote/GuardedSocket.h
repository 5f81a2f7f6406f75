#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <functional>

namespace padchorus {

// One connection to the remote editor, watched below HTTP and the WebSocket: every byte the
// program sends, WebSocket pongs and close frames included, passes through writeData. So:
// - a request must arrive whole, at most kMaxRequestBytes, within kRequestTimeoutMs of the
//   connection or of the previous answer, so a client that sends nothing, or a byte at a
//   time, cannot hold a connection;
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
    // The WebSocket handshake was accepted: no deadline from now on.
    void beginWebSocket() { webSocket_ = true; }
    bool isWebSocket() const { return webSocket_; }
    bool isOverdue() const { return !webSocket_ && deadline_.hasExpired(); }
    bool isCut() const { return cut_; }

    // Reports the reason and aborts the connection once the current call has returned.
    void cut(const QString& reason);

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    void watchRequest();

    Report report_;
    QHostAddress peer_;
    QDeadlineTimer deadline_;
    qint64 requestBytes_ = 0;
    bool webSocket_ = false;
    bool cut_ = false;
};

}  // namespace padchorus
