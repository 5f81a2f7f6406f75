#include "RemoteClient.h"

#include <QWebSocket>

namespace padchorus {

namespace {

const char* const kTraceEnable = "midiTraceEnable";
const char* const kTraceDisable = "midiTraceDisable";

}  // namespace

RemoteClient::RemoteClient(MidiEngine& engine, ConfigSession& configuration,
                           std::unique_ptr<QWebSocket> socket, QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      handler_(engine, configuration, *this),
      messageRate_(kMessagesPerSecond, kMessageBurst) {
    peer_ = socket_->peerAddress();
    lastHeard_.start();
    socket_->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    socket_->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &RemoteClient::receiveText);
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this,
            [this] { drop(QStringLiteral("sent a binary message")); });
    connect(socket_.get(), &QWebSocket::pong, this, [this] { lastHeard_.restart(); });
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

void RemoteClient::receiveText(const QString& text) {
    if (closing_) return;
    lastHeard_.restart();
    if (!messageRate_.take()) {
        drop(QStringLiteral("sent too many messages"));
        return;
    }
    RemoteMessage message = decodeRemoteMessage(text.toStdString());
    if (message.kind == RemoteMessage::Kind::TooDeep) {
        close(
            QWebSocketProtocol::CloseCodeTooMuchData,
            QStringLiteral("sent a message nested deeper than %1 levels").arg(kMaxMessageNesting));
    } else if (!handleMessage(std::move(message))) {
        drop(QStringLiteral("sent a malformed message"));
    }
}

bool RemoteClient::handleMessage(RemoteMessage message) {
    switch (message.kind) {
        case RemoteMessage::Kind::Request:
            handleRequest(message.requestName, message.payload);
            return true;
        case RemoteMessage::Kind::ImportConfig:
            handler_.importConfigText(message.fileText);
            return true;
        case RemoteMessage::Kind::ImportMap:
            handler_.importMapText(message.fileText);
            return true;
        case RemoteMessage::Kind::Malformed:
        case RemoteMessage::Kind::TooDeep:
            break;
    }
    return false;
}

// The trace is switched per browser: one browser closing its trace panel must not stop the
// trace another one is watching, so the editor switches the engine's trace on while any
// browser wants it.
void RemoteClient::handleRequest(const std::string& name, const PagePayload& payload) {
    if (name == kTraceEnable || name == kTraceDisable) {
        const bool wanted = name == kTraceEnable;
        if (wanted != wantsTrace_) {
            wantsTrace_ = wanted;
            emit traceWishChanged();
        }
        return;
    }
    handler_.handleRequest(name, payload);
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
