#include "RemoteHttpServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <cstdio>

#include "bridge/PageResources.h"

namespace padchorus {

const char* const RemoteHttpServer::kBridgePath = "/bridge";

namespace {

const char* const kPendingBytes = "padchorusPendingBytes";
// Bounds the memory kept per client address; a flood from many addresses only forgets
// earlier ones.
constexpr int kMaxRememberedPeers = 1024;

QByteArray resourceBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray bridgeScript() {
    return resourceBytes(QStringLiteral(":/padchorus/page-backend.js")) +
           resourceBytes(QStringLiteral(":/padchorus-remote/remote-bridge.js"));
}

// The page stays the document the window shows; only the bridge script is put before the
// end of its head, so it runs before the page's own script.
QByteArray withBridgeScript(QByteArray page) {
    const QByteArray script = "<script>\n" + bridgeScript() + "</script>\n";
    const qsizetype headEnd = page.indexOf("</head>");
    page.insert(headEnd < 0 ? 0 : headEnd, script);
    return page;
}

QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

// The server logs each refused client once; Qt HTTP Server would add a warning of its own for
// every refused WebSocket handshake, which a client that retries turns into a flood.
void quietHttpServerWarnings(QLoggingCategory* category) {
    if (previousLogFilter) previousLogFilter(category);
    if (qstrcmp(category->categoryName(), "qt.httpserver") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}

bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

}  // namespace

class RemoteHttpServer::GuardedTcpServer : public QTcpServer {
public:
    explicit GuardedTcpServer(QObject* parent) : QTcpServer(parent) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor) ||
            connectionsFrom(socket->peerAddress()) >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        open_.append(socket);
        // Connected before the HTTP server's own reader, so it sees every chunk first. The
        // HTTP server disconnects it when it hands a WebSocket over, whose limits then apply.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            const qint64 pending =
                socket->property(kPendingBytes).toLongLong() + socket->bytesAvailable();
            socket->setProperty(kPendingBytes, pending);
            if (pending > kMaxRequestBytes) socket->abort();
        });
        addPendingConnection(socket);
    }

private:
    // A guarded list rather than a counter: a socket that becomes a WebSocket loses every
    // signal connection, so its end could not be counted.
    int connectionsFrom(const QHostAddress& peer) {
        open_.removeAll(nullptr);
        int count = 0;
        for (const QPointer<QTcpSocket>& socket : open_) {
            if (socket->peerAddress() == peer) ++count;
        }
        return count;
    }

    QList<QPointer<QTcpSocket>> open_;
};

RemoteHttpServer::RemoteHttpServer(AccessToken token, BridgeOpened onBridgeOpened, QObject* parent)
    : QAbstractHttpServer(parent),
      token_(std::move(token)),
      onBridgeOpened_(std::move(onBridgeOpened)) {
    static const bool filterInstalled = [] {
        previousLogFilter = QLoggingCategory::installFilter(&quietHttpServerWarnings);
        return true;
    }();
    Q_UNUSED(filterInstalled);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &RemoteHttpServer::acceptBridge);
}

RemoteHttpServer::~RemoteHttpServer() = default;

bool RemoteHttpServer::listenOn(const QHostAddress& host, quint16 port, QString* error) {
    auto* server = new GuardedTcpServer(this);
    if (!server->listen(host, port)) {
        if (error) *error = server->errorString();
        delete server;
        return false;
    }
    tcpServer_ = server;
    bind(server);
    return true;
}

quint16 RemoteHttpServer::port() const {
    return tcpServer_ ? tcpServer_->serverPort() : 0;
}

QByteArray RemoteHttpServer::cookieName() const {
    return "padchorus-token-" + QByteArray::number(port());
}

bool RemoteHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    socket->setProperty(kPendingBytes, 0);
    if (isWebSocketUpgrade(request)) return acceptUpgrade(request);
    if (!withinRate(request.remoteAddress())) {
        refuse(request, socket, 429, QStringLiteral("too many requests"));
        return true;
    }
    const Access access = checkAccess(accessRequestOf(request), token_, cookieName());
    if (access != Access::Allowed) {
        refuse(request, socket, refusalStatus(access), refusalReason(access));
        return true;
    }
    serve(request, socket);
    return true;
}

// A WebSocket handshake that handleRequest did not take, right after it: answered here with
// the refusal it found.
void RemoteHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    refuse(request, socket, upgradeRefusal_.status, upgradeRefusal_.reason);
}

bool RemoteHttpServer::acceptUpgrade(const QHttpServerRequest& request) {
    if (!withinRate(request.remoteAddress())) {
        upgradeRefusal_ = {429, QStringLiteral("too many requests")};
        return false;
    }
    const Access access = checkAccess(accessRequestOf(request), token_, cookieName());
    if (access != Access::Allowed) {
        upgradeRefusal_ = {refusalStatus(access), refusalReason(access)};
        return false;
    }
    if (request.url().path() != QLatin1String(kBridgePath)) {
        upgradeRefusal_ = {404, QStringLiteral("a WebSocket to an unknown path")};
        return false;
    }
    return true;
}

void RemoteHttpServer::acceptBridge() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (socket) onBridgeOpened_(std::move(socket));
    }
}

void RemoteHttpServer::serve(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    const std::optional<PageResource> resource = request.method() == QHttpServerRequest::Method::Get
                                                     ? serveResource(request.url().path())
                                                     : std::nullopt;
    if (!resource) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    const bool isPage = resource->mimeType.startsWith("text/html");
    const QByteArray body = isPage ? withBridgeScript(resource->bytes) : resource->bytes;
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", resource->mimeType);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // The page's address holds the token: no cache may keep the page, and no site the page
    // links to may learn the address from the Referer header.
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    // What the page loads next (its icon, the WebSocket) shows the token in this cookie.
    responder.writeHeader(
        "Set-Cookie", cookieName() + "=" + token_.text() + "; Path=/; HttpOnly; SameSite=Strict");
    responder.writeBody(body);
}

void RemoteHttpServer::refuse(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                              const QString& reason) {
    logRefusalOnce(request.remoteAddress(), reason);
    QHttpServerResponder responder = makeResponder(request, socket);
    const QByteArray body = status == 401 || status == 403
                                ? "Open the address that PadChorus printed, with its token.\n"
                                : QByteArray();
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", "text/plain; charset=utf-8");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Connection", "close");
    responder.writeBody(body);
    socket->disconnectFromHost();
}

void RemoteHttpServer::logRefusalOnce(const QHostAddress& peer, const QString& reason) {
    const QString key = peer.toString();
    if (refusedPeers_.contains(key)) return;
    if (refusedPeers_.size() >= kMaxRememberedPeers) refusedPeers_.clear();
    refusedPeers_.insert(key);
    std::fprintf(stderr, "padchorus: remote editor refused %s: %s\n", key.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData());
}

bool RemoteHttpServer::withinRate(const QHostAddress& peer) {
    const QString key = peer.toString();
    auto found = rates_.find(key);
    if (found == rates_.end()) {
        if (rates_.size() >= kMaxRememberedPeers) rates_.clear();
        found = rates_.try_emplace(key, kRequestsPerSecond, kRequestBurst).first;
    }
    return found->second.take();
}

AccessRequest RemoteHttpServer::accessRequestOf(const QHttpServerRequest& request) const {
    AccessRequest access;
    const QUrlQuery query(request.url());
    access.hasQueryToken = query.hasQueryItem(QStringLiteral("token"));
    access.queryToken = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
    access.cookieHeader = request.value("cookie");
    access.host = request.value("host");
    access.origin = request.value("origin");
    access.isWebSocket = isWebSocketUpgrade(request);
    return access;
}

}  // namespace padchorus
