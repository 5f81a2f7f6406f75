#include "RemoteHttpServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

#include "GuardedTcpServer.h"
#include "bridge/PageResources.h"

namespace padchorus {

const char* const RemoteHttpServer::kBridgePath = "/bridge";

namespace {

// Bounds the memory kept per client address; a flood from many addresses only forgets
// earlier ones.
constexpr size_t kMaxRememberedPeers = 1024;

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

// The server logs refusals itself, at most once a minute per kind and client; Qt HTTP Server
// would add a warning of its own for every refused WebSocket handshake.
void quietHttpServerWarnings(QLoggingCategory* category) {
    if (previousLogFilter) previousLogFilter(category);
    if (qstrcmp(category->categoryName(), "qt.httpserver") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}

bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

bool isPageAddress(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    return path == QLatin1String("/") || path == QLatin1String("/config.html");
}

// The program's icon ships in its package: nothing to protect, and the page loads it without
// the token.
bool isPublic(const QHttpServerRequest& request) {
    return request.method() == QHttpServerRequest::Method::Get &&
           request.url().path() == QLatin1String("/icon.png");
}

bool wantsClose(const QHttpServerRequest& request) {
    for (const QByteArray& option : request.value("connection").split(',')) {
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// A reload of the editor after the page took the token out of its address: the page kept
// the token for this tab, so this answer puts it back and loads the editor again.
const QByteArray kReloadWithKeptToken =
    "<!doctype html><meta charset=\"utf-8\"><title>PadChorus</title>\n"
    "<script>\n"
    "const kept = sessionStorage.getItem('padchorus-token');\n"
    "sessionStorage.removeItem('padchorus-token');\n"
    "if (kept) location.replace(location.pathname + '?token=' + encodeURIComponent(kept));\n"
    "</script>\n"
    "<p>Open the address that PadChorus printed, with its token.</p>\n";

void writeCommonHeaders(QHttpServerResponder& responder, bool closing) {
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    // A page elsewhere must not show the editor in a frame and trick clicks into it.
    responder.writeHeader("X-Frame-Options", "DENY");
    responder.writeHeader("Content-Security-Policy", "frame-ancestors 'none'");
    if (closing) responder.writeHeader("Connection", "close");
}

GuardedSocket* guarded(QTcpSocket* socket) {
    return qobject_cast<GuardedSocket*>(socket);
}

}  // namespace

RemoteHttpServer::RemoteHttpServer(AccessToken token, BridgeOpened onBridgeOpened,
                                   RoomForBridge roomForBridge, QObject* parent)
    : QAbstractHttpServer(parent),
      token_(std::move(token)),
      onBridgeOpened_(std::move(onBridgeOpened)),
      roomForBridge_(std::move(roomForBridge)) {
    static const bool filterInstalled = [] {
        previousLogFilter = QLoggingCategory::installFilter(&quietHttpServerWarnings);
        return true;
    }();
    Q_UNUSED(filterInstalled);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &RemoteHttpServer::acceptBridge);
}

RemoteHttpServer::~RemoteHttpServer() = default;

bool RemoteHttpServer::listenOn(const QHostAddress& host, quint16 port, int maxConnections,
                                QString* error) {
    auto* server = new GuardedTcpServer(
        maxConnections,
        [this](const QHostAddress& peer, const QString& reason) { log_.refused(peer, reason); },
        this);
    if (!server->listen(host, port)) {
        if (error) *error = server->errorString();
        delete server;
        return false;
    }
    hosts_ = HostCheck(host);
    tcpServer_ = server;
    bind(server);
    return true;
}

quint16 RemoteHttpServer::port() const {
    return tcpServer_ ? tcpServer_->serverPort() : 0;
}

bool RemoteHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (isWebSocketUpgrade(request)) return acceptUpgrade(request, socket);
    if (GuardedSocket* connection = guarded(socket)) connection->requestAnswered();
    const Refusal refusal = refusalFor(request);
    if (refusal.status != 0) {
        refuse(request, socket, refusal);
    } else {
        serve(request, socket);
    }
    return true;
}

// A WebSocket handshake that handleRequest did not take, right after it: answered here with
// the refusal it found.
void RemoteHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    refuse(request, socket, upgradeRefusal_);
}

RemoteHttpServer::Refusal RemoteHttpServer::refusalFor(const QHttpServerRequest& request) {
    if (!withinRate(request.remoteAddress())) return {429, QStringLiteral("too many requests")};
    if (!hosts_.allows(request.value("host"))) {
        return {421, QStringLiteral("a Host header that does not name this machine")};
    }
    if (isPublic(request)) return {};
    return tokenRefusal(request);
}

RemoteHttpServer::Refusal RemoteHttpServer::tokenRefusal(const QHttpServerRequest& request) {
    AccessRequest access;
    const QUrlQuery query(request.url());
    access.hasQueryToken = query.hasQueryItem(QStringLiteral("token"));
    access.queryToken = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
    access.host = request.value("host");
    access.origin = request.value("origin");
    access.isWebSocket = isWebSocketUpgrade(request);
    const QHostAddress peer = request.remoteAddress();
    if (access.hasQueryToken && !guesses_.mayCheck(peer)) {
        return {429, QStringLiteral("too many token checks from new addresses")};
    }
    const Access result = checkAccess(access, token_);
    if (result != Access::Allowed) return {refusalStatus(result), refusalReason(result)};
    guesses_.passed(peer);
    return {};
}

bool RemoteHttpServer::acceptUpgrade(const QHttpServerRequest& request, QTcpSocket* socket) {
    upgradeRefusal_ = refusalFor(request);
    if (upgradeRefusal_.status != 0) return false;
    if (request.url().path() != QLatin1String(kBridgePath)) {
        upgradeRefusal_ = {404, QStringLiteral("a WebSocket to an unknown path")};
        return false;
    }
    GuardedSocket* connection = guarded(socket);
    if (!connection) {
        upgradeRefusal_ = {500, {}};
        return false;
    }
    if (!roomForBridge_()) {
        upgradeRefusal_ = {503, QStringLiteral("more browsers than the editor serves at once")};
        return false;
    }
    connection->beginWebSocket();
    return true;
}

void RemoteHttpServer::acceptBridge() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket) continue;
        GuardedSocket* connection =
            tcpServer_->connectionFrom(socket->peerAddress(), socket->peerPort());
        if (connection) {
            onBridgeOpened_(std::move(socket), connection);
        } else {
            socket->abort();
        }
    }
}

void RemoteHttpServer::serve(const QHttpServerRequest& request, QTcpSocket* socket) {
    const std::optional<PageResource> resource = request.method() == QHttpServerRequest::Method::Get
                                                     ? serveResource(request.url().path())
                                                     : std::nullopt;
    if (!resource) {
        refuse(request, socket, {404, {}});
        return;
    }
    const bool isPage = resource->mimeType.startsWith("text/html");
    const QByteArray body = isPage ? withBridgeScript(resource->bytes) : resource->bytes;
    const bool closing = wantsClose(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", resource->mimeType);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    writeCommonHeaders(responder, closing);
    responder.writeBody(body);
    if (closing) socket->disconnectFromHost();
}

void RemoteHttpServer::refuse(const QHttpServerRequest& request, QTcpSocket* socket,
                              const Refusal& refusal) {
    if (!refusal.reason.isEmpty()) log_.refused(request.remoteAddress(), refusal.reason);
    const bool offerReload = refusal.status == 401 && isPageAddress(request) &&
                             request.method() == QHttpServerRequest::Method::Get &&
                             !isWebSocketUpgrade(request);
    QByteArray body;
    if (offerReload) {
        body = kReloadWithKeptToken;
    } else if (refusal.status == 401 || refusal.status == 403) {
        body = "Open the address that PadChorus printed, with its token.\n";
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(refusal.status));
    responder.writeHeader("Content-Type",
                          offerReload ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    writeCommonHeaders(responder, true);
    responder.writeBody(body);
    socket->disconnectFromHost();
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

}  // namespace padchorus
