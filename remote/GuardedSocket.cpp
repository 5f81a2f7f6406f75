#include "GuardedSocket.h"

#include <QTimer>
#include <algorithm>

namespace padchorus {

namespace {

const QByteArray kHeaderEnd = "\r\n\r\n";

}  // namespace

GuardedSocket::GuardedSocket(Report report, QObject* parent)
    : QTcpSocket(parent), report_(std::move(report)), deadline_(kRequestTimeoutMs) {}

bool GuardedSocket::adopt(qintptr descriptor) {
    if (!setSocketDescriptor(descriptor, ConnectedState, ReadWrite | Unbuffered)) return false;
    peer_ = peerAddress();
    return true;
}

void GuardedSocket::requestAnswered() {
    requestBytes_ = 0;
    requestEnd_.clear();
    deadline_.setRemainingTime(kRequestTimeoutMs);
}

bool GuardedSocket::beginWebSocket() {
    if (requestEnd_ != kHeaderEnd) return false;
    webSocket_ = true;
    return true;
}

void GuardedSocket::cut(const QString& reason) {
    if (cut_) return;
    cut_ = true;
    report_(peer_, reason);
    QTimer::singleShot(0, this, &QAbstractSocket::abort);
}

qint64 GuardedSocket::readData(char* data, qint64 maxSize) {
    if (cut_) return -1;
    const qint64 read = QTcpSocket::readData(data, maxSize);
    if (read <= 0) return read;
    if (!webSocket_) {
        watchRequest(data, read);
    } else if (!frames_.feed(data, static_cast<size_t>(read))) {
        cut(QStringLiteral("sent a WebSocket frame that was not masked"));
    }
    return cut_ ? -1 : read;
}

void GuardedSocket::watchRequest(const char* data, qint64 size) {
    requestBytes_ += size;
    if (requestBytes_ > kMaxRequestBytes) {
        cut(QStringLiteral("sent a request larger than %1 KiB").arg(kMaxRequestBytes / 1024));
        return;
    }
    requestEnd_.append(data + std::max<qint64>(0, size - kHeaderEnd.size()),
                       std::min<qint64>(size, kHeaderEnd.size()));
    requestEnd_ = requestEnd_.right(kHeaderEnd.size());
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
