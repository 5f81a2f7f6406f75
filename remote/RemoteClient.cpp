#include "RemoteClient.h"

#include <QTcpSocket>
#include <QWebSocket>

namespace padchorus {

namespace {

constexpr qint64 kReadChunkBytes = 64 * 1024;
constexpr char kPongOpcode = 0xa;

// A server's control frame: final, not masked, its payload (at most 125 bytes) as it is.
QByteArray controlFrame(char opcode, const std::string& payload) {
    QByteArray frame;
    frame.append(static_cast<char>(0x80 | opcode));
    frame.append(static_cast<char>(payload.size()));
    frame.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return frame;
}

}  // namespace

RemoteClient::RemoteClient(MidiEngine& engine, ConfigSession& configuration,
                           std::unique_ptr<QWebSocket> socket, QTcpSocket* connection,
                           QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      connection_(connection),
      frames_(*this, kMaxMessageBytes),
      requests_(engine, configuration, *this, [this] { emit traceWishChanged(); }),
      messageRate_(kMessagesPerSecond, kMessageBurst) {
    peer_ = socket_->peerAddress();
    lastHeard_.start();
    // The WebSocket object reads on its own only later, from the message loop; from here on
    // every byte is read at once by readFrames, so it never finds any.
    disconnect(connection, &QIODevice::readyRead, socket_.get(), nullptr);
    connect(connection, &QIODevice::readyRead, this, &RemoteClient::readFrames);
    QTimer::singleShot(0, this, &RemoteClient::readFrames);
    connect(socket_.get(), &QWebSocket::disconnected, this, [this] {
        if (!closing_) {
            closing_ = true;
            emit closed({});
        }
    });
}

RemoteClient::~RemoteClient() {
    socket_->disconnect(this);
    socket_->abort();
}

void RemoteClient::ping() {
    if (!closing_) socket_->ping();
}

void RemoteClient::send(const std::string& name, const PagePayload& payload) {
    if (closing_) return;
    if (pending_.size() >= kMaxPendingEvents) {
        drop(QStringLiteral("does not take its events"));
        return;
    }
    pending_.push_back(PagePayload::array({name, payload}));
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QTimer::singleShot(0, this, &RemoteClient::flush);
}

void RemoteClient::flush() {
    flushScheduled_ = false;
    if (closing_ || pending_.empty()) return;
    if (socket_->bytesToWrite() > kMaxUnsentBytes) {
        drop(QStringLiteral("does not take its events"));
        return;
    }
    const std::string batch = payloadText(pending_);
    pending_ = PagePayload::array();
    socket_->sendTextMessage(QString::fromStdString(batch));
}

void RemoteClient::sendEvents(const std::string& eventsJson) {
    flush();
    if (closing_) return;
    if (socket_->bytesToWrite() > kMaxUnsentBytes) {
        drop(QStringLiteral("does not take its events"));
        return;
    }
    socket_->sendTextMessage(QString::fromStdString(eventsJson));
}

// What the browser sends is read here rather than by the WebSocket object, so that every frame
// is checked as the WebSocket standard asks before anything in it is taken.
void RemoteClient::readFrames() {
    while (!closing_ && connection_ && connection_->bytesAvailable() > 0) {
        const QByteArray chunk = connection_->read(kReadChunkBytes);
        if (!frames_.feed(chunk.constData(), static_cast<size_t>(chunk.size()))) {
            close(static_cast<QWebSocketProtocol::CloseCode>(frames_.closeCode()),
                  QString::fromLatin1(frames_.problem()));
            return;
        }
    }
}

void RemoteClient::textReceived(std::string text) {
    if (closing_) return;
    lastHeard_.restart();
    if (!messageRate_.take()) {
        drop(QStringLiteral("sent too many messages"));
        return;
    }
    switch (requests_.handleText(text)) {
        case RemoteRequests::Outcome::Taken:
            break;
        case RemoteRequests::Outcome::TooDeep:
            close(QWebSocketProtocol::CloseCodeTooMuchData,
                  QStringLiteral("sent a message nested deeper than %1 levels")
                      .arg(kMaxMessageNesting));
            break;
        case RemoteRequests::Outcome::Malformed:
            drop(QStringLiteral("sent a malformed message"));
            break;
    }
}

void RemoteClient::binaryReceived() {
    drop(QStringLiteral("sent a binary message"));
}

void RemoteClient::pingReceived(const std::string& payload) {
    if (closing_ || !connection_) return;
    lastHeard_.restart();
    connection_->write(controlFrame(kPongOpcode, payload));
}

void RemoteClient::pongReceived() {
    lastHeard_.restart();
}

// The browser said goodbye: answered, and nothing to log.
void RemoteClient::closeReceived() {
    if (closing_) return;
    closing_ = true;
    pending_ = PagePayload::array();
    socket_->close();
    emit closed({});
}

void RemoteClient::drop(const QString& reason) {
    close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

void RemoteClient::close(QWebSocketProtocol::CloseCode code, const QString& reason) {
    if (closing_) return;
    closing_ = true;
    pending_ = PagePayload::array();
    socket_->close(code, reason);
    emit closed(reason);
}

void RemoteClient::emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) {
    send(name, payload);
}

// The page's bridge script does the file requests and opening addresses in the browser,
// inside the user's click; a request that still arrives here has no user to ask.
void RemoteClient::exportText(const ExportRequest&) {}

void RemoteClient::importText(const std::string&, TextCallback) {}

void RemoteClient::openExternalUrl(const QUrl&) {}

// The remote page shows no window title to put the preset's name in.
void RemoteClient::presetLoaded(const std::string&) {}

}  // namespace padchorus
