#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocketProtocol>
#include <memory>
#include <string>

#include "ClientFrameReader.h"
#include "RateLimit.h"
#include "RemoteRequests.h"
#include "bridge/PagePayload.h"
#include "bridge/PageSink.h"

class QTcpSocket;
class QWebSocket;

namespace padchorus {

class ConfigSession;
class MidiEngine;

// One browser connected over the bridge's WebSocket. Its requests go to its own request
// handling, so an answer (the configuration it asked for, whether its save was taken)
// reaches the browser that asked and never replaces what another browser is editing; the
// engine's reports reach every browser through send.
//
// What the browser sends is read from its connection by this client's own frame reader, which
// checks every frame as the WebSocket standard asks (a frame that is not masked closes the
// connection with 1002); the WebSocket object only writes. Sending never waits for the browser:
// events are collected and sent once per message-loop turn as one message, and a browser that
// leaves too much unsent (a stalled tablet, a dropped network) is disconnected rather than buffered
// without end. A message that is not what the page's bridge sends, nested deeper than any the page
// sends, or too many of them, disconnects this browser alone. The editor pings every browser;
// silence tells it which ones have gone away without closing. Message thread only.
class RemoteClient : public QObject, private PageSink, private ClientFrameReader::Handler {
    Q_OBJECT
public:
    // Limits for one browser.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
    static constexpr size_t kMaxPendingEvents = 5000;
    static constexpr double kMessagesPerSecond = 100;
    static constexpr double kMessageBurst = 400;

    // The socket writes to the browser; connection is the one underneath it, read here.
    RemoteClient(MidiEngine& engine, ConfigSession& configuration,
                 std::unique_ptr<QWebSocket> socket, QTcpSocket* connection, QObject* parent);
    ~RemoteClient() override;

    // Queues one page event for this browser.
    void send(const std::string& name, const PagePayload& payload);
    // Sends events already written as one JSON array, as one message, after the events queued
    // before them.
    void sendEvents(const std::string& eventsJson);
    bool wantsTrace() const { return requests_.wantsTrace(); }
    QHostAddress peer() const { return peer_; }
    // Asks the browser for a sign of life; any message or answer to a ping counts as one.
    void ping();
    qint64 silentForMs() const { return lastHeard_.elapsed(); }
    // Disconnects the browser with the reason (a close code and the reason go to it).
    void drop(const QString& reason);

signals:
    // The browser has gone, or was disconnected; reason is empty when it left by itself.
    void closed(const QString& reason);
    // The browser switched the MIDI trace on or off for itself.
    void traceWishChanged();

private:
    void emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) override;
    void exportText(const ExportRequest& request) override;
    void importText(const std::string& title, TextCallback onChosen) override;
    void openExternalUrl(const QUrl& url) override;
    void presetLoaded(const std::string& name) override;

    void textReceived(std::string text) override;
    void binaryReceived() override;
    void pingReceived(const std::string& payload) override;
    void pongReceived() override;
    void closeReceived() override;

    void readFrames();
    void flush();
    void close(QWebSocketProtocol::CloseCode code, const QString& reason);

    std::unique_ptr<QWebSocket> socket_;
    QPointer<QTcpSocket> connection_;
    ClientFrameReader frames_;
    QHostAddress peer_;
    QElapsedTimer lastHeard_;
    RemoteRequests requests_;
    RateLimit messageRate_;
    PagePayload pending_ = PagePayload::array();
    bool flushScheduled_ = false;
    bool closing_ = false;
};

}  // namespace padchorus
