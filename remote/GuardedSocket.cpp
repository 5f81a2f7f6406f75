#include "GuardedSocket.h"

#include <QTimer>

namespace padchorus {

GuardedSocket::GuardedSocket(Report report, QObject* parent)
    : QTcpSocket(parent), report_(std::move(report)), deadline_(kRequestTimeoutMs) {
    // Connected before the HTTP server's own reader, so it sees every chunk first. The HTTP
    // server drops every connection to this socket when it hands it to the WebSocket.
    connect(this, &QIODevice::readyRead, this, &GuardedSocket::watchRequest);
}

bool GuardedSocket::adopt(qintptr descriptor) {
    if (!setSocketDescriptor(descriptor)) return false;
    peer_ = peerAddress();
    return true;
}

void GuardedSocket::requestAnswered() {
    requestBytes_ = 0;
    deadline_.setRemainingTime(kRequestTimeoutMs);
}

void GuardedSocket::cut(const QString& reason) {
    if (cut_) return;
    cut_ = true;
    report_(peer_, reason);
    QTimer::singleShot(0, this, &QAbstractSocket::abort);
}

void GuardedSocket::watchRequest() {
    requestBytes_ += bytesAvailable();
    if (requestBytes_ > kMaxRequestBytes) {
        cut(QStringLiteral("sent a request larger than %1 KiB").arg(kMaxRequestBytes / 1024));
        abort();
    }
}

qint64 GuardedSocket::writeData(const char* data, qint64 size) {
    if (cut_) return size;
    if (bytesToWrite() + size > kMaxUnsentBytes) {
        cut(QStringLiteral("does not read what is sent to it"));
        return size;
    }
    return QTcpSocket::writeData(data, size);
}

}  // namespace padchorus
