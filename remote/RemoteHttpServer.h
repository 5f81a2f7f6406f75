#pragma once

#include <QAbstractHttpServer>
#include <QSet>
#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>

#include "AccessCheck.h"
#include "AccessToken.h"
#include "RateLimit.h"

class QWebSocket;

namespace padchorus {

// The remote editor's HTTP side: serves the editor page (with the bridge script that talks
// to the program over a WebSocket) and its icon, nothing else, and opens the bridge's
// WebSocket, each only for a request that shows the access token. Every refusal is logged
// once per client address on standard error. Message thread only.
class RemoteHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Per client address.
    static constexpr double kRequestsPerSecond = 20;
    static constexpr double kRequestBurst = 60;
    static constexpr int kMaxConnections = 32;
    // Bytes a connection may send toward one request before it is cut; the page sends
    // nothing but short GET requests here.
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;

    using BridgeOpened = std::function<void(std::unique_ptr<QWebSocket> socket)>;

    RemoteHttpServer(AccessToken token, BridgeOpened onBridgeOpened, QObject* parent = nullptr);
    ~RemoteHttpServer() override;

    // False, with the system's reason in error, when the address cannot be listened on.
    bool listenOn(const QHostAddress& host, quint16 port, QString* error);
    quint16 port() const;
    // The cookie that carries the token after the first page load. It is named after the
    // port, so two programs on one machine do not overwrite each other's.
    QByteArray cookieName() const;

    // The WebSocket's path below the page's address.
    static const char* const kBridgePath;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // Counts each client's connections and the bytes sent toward one request.
    class GuardedTcpServer;

    struct Refusal {
        int status = 404;
        QString reason;
    };

    bool acceptUpgrade(const QHttpServerRequest& request);
    void acceptBridge();
    void serve(const QHttpServerRequest& request, QTcpSocket* socket);
    void refuse(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                const QString& reason);
    void logRefusalOnce(const QHostAddress& peer, const QString& reason);
    bool withinRate(const QHostAddress& peer);
    AccessRequest accessRequestOf(const QHttpServerRequest& request) const;

    AccessToken token_;
    BridgeOpened onBridgeOpened_;
    GuardedTcpServer* tcpServer_ = nullptr;
    std::map<QString, RateLimit> rates_;
    QSet<QString> refusedPeers_;
    Refusal upgradeRefusal_;
};

}  // namespace padchorus
