#pragma once

#include <QAbstractHttpServer>
#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>

#include "AccessCheck.h"
#include "AccessToken.h"
#include "HostCheck.h"
#include "RateLimit.h"
#include "RefusalLog.h"
#include "TokenGuessBudget.h"

class QWebSocket;

namespace padchorus {

class GuardedTcpServer;

// The remote editor's HTTP side: serves the editor page (with the bridge script that talks
// to the program over a WebSocket) and its icon, nothing else, and opens the bridge's
// WebSocket, each only for a request that names this machine in its Host header and shows
// the access token (the icon, which ships with the program, needs no token). No answer may be
// shown inside another site's frame. Refusals are logged through the refusal log. Message
// thread only.
class RemoteHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Per client address.
    static constexpr double kRequestsPerSecond = 20;
    static constexpr double kRequestBurst = 60;

    // The WebSocket writes to the browser; what the browser sends is read from its
    // connection underneath, frame by frame, by the one who takes it (see RemoteClient).
    using BridgeOpened =
        std::function<void(std::unique_ptr<QWebSocket> socket, QTcpSocket* connection)>;
    // Asked before a bridge's handshake is answered: whether another browser may connect
    // (making room if it can), so one turned away never sees its WebSocket open, and keeps
    // what it wanted to send for when it gets in.
    using RoomForBridge = std::function<bool()>;

    RemoteHttpServer(AccessToken token, BridgeOpened onBridgeOpened, RoomForBridge roomForBridge,
                     QObject* parent = nullptr);
    ~RemoteHttpServer() override;

    // False, with the system's reason in error, when the address cannot be listened on. At
    // most maxConnections are kept open at once.
    bool listenOn(const QHostAddress& host, quint16 port, int maxConnections, QString* error);
    quint16 port() const;
    RefusalLog& log() { return log_; }

    // The WebSocket's path below the page's address.
    static const char* const kBridgePath;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Refusal {
        int status = 0;
        QString reason;
    };

    Refusal refusalFor(const QHttpServerRequest& request);
    Refusal tokenRefusal(const QHttpServerRequest& request);
    bool acceptUpgrade(const QHttpServerRequest& request, QTcpSocket* socket);
    void acceptBridge();
    void serve(const QHttpServerRequest& request, QTcpSocket* socket);
    void refuse(const QHttpServerRequest& request, QTcpSocket* socket, const Refusal& refusal);
    bool withinRate(const QHostAddress& peer);

    AccessToken token_;
    BridgeOpened onBridgeOpened_;
    RoomForBridge roomForBridge_;
    GuardedTcpServer* tcpServer_ = nullptr;
    std::map<QString, RateLimit> rates_;
    HostCheck hosts_;
    TokenGuessBudget guesses_;
    RefusalLog log_;
    Refusal upgradeRefusal_;
};

}  // namespace padchorus
