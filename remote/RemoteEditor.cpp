#include "RemoteEditor.h"

#include <QNetworkInterface>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>

#include "DescriptorLimit.h"
#include "RemoteClient.h"
#include "RemoteHttpServer.h"
#include "bridge/PageEventBatch.h"
#include "config/ConfigPaths.h"
#include "engine/MidiEngine.h"

namespace padchorus {

namespace {

QHostAddress reachableAddress(const QHostAddress& listened) {
    if (listened != QHostAddress::AnyIPv4 && listened != QHostAddress::Any &&
        listened != QHostAddress::AnyIPv6) {
        return listened;
    }
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address;
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

}  // namespace

RemoteEditor::RemoteEditor(MidiEngine& engine, ConfigSession& configuration, AccessToken token,
                           QObject* parent)
    : QObject(parent),
      engine_(engine),
      configuration_(configuration),
      tokenText_(token.text()),
      server_(new RemoteHttpServer(
          std::move(token),
          [this](std::unique_ptr<QWebSocket> socket, QTcpSocket* connection) {
              addBrowser(std::move(socket), connection);
          },
          [this] { return makeRoomForBrowser(); }, this)) {
    connect(&pingTimer_, &QTimer::timeout, this, &RemoteEditor::pingBrowsers);
    pingTimer_.start(kPingIntervalMs);
}

// The browsers go before the engine does; the trace is left as the browsers wished it off.
RemoteEditor::~RemoteEditor() {
    for (RemoteClient* client : clients_) delete client;
    clients_.clear();
    if (traceOn_) engine_.setMidiTraceEnabled(false);
}

std::unique_ptr<RemoteEditor> RemoteEditor::start(MidiEngine& engine, ConfigSession& configuration,
                                                  const ListenAddress& address) {
    QString problem;
    AccessToken token = AccessToken::fromFileOrGenerated(
        configFolderPath() + QLatin1Char('/') + QLatin1String(AccessToken::kFileName), &problem);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "padchorus: %s; a new token is used\n",
                     problem.toLocal8Bit().constData());
    }
    auto editor = std::make_unique<RemoteEditor>(engine, configuration, std::move(token));
    const int maxConnections = connectionCapFor(raiseDescriptorLimit());
    QString error;
    if (!editor->listen(address, maxConnections, &error)) {
        std::fprintf(stderr, "padchorus: the remote editor cannot listen on %s port %u: %s\n",
                     address.host.toString().toLocal8Bit().constData(),
                     static_cast<unsigned>(address.port), error.toLocal8Bit().constData());
        return nullptr;
    }
    return editor;
}

bool RemoteEditor::listen(const ListenAddress& address, int maxConnections, QString* error) {
    if (!server_->listenOn(address.host, address.port, maxConnections, error)) return false;
    address_ = address;
    address_.port = server_->port();
    return true;
}

QUrl RemoteEditor::pageAddress() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(reachableAddress(address_.host).toString());
    url.setPort(address_.port);
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(tokenText_));
    url.setQuery(query);
    return url;
}

void RemoteEditor::sendReports(const PageEventBatch& batch) {
    const std::vector<RemoteClient*> clients = clients_;
    for (RemoteClient* client : clients) {
        const std::string& events = client->wantsTrace() ? batch.text() : batch.textWithoutTrace();
        if (events != "[]") client->sendEvents(events);
    }
}

void RemoteEditor::addBrowser(std::unique_ptr<QWebSocket> socket, QTcpSocket* connection) {
    if (!makeRoomForBrowser()) {
        server_->log().refused(socket->peerAddress(),
                               QStringLiteral("more than %1 browsers").arg(kMaxBrowsers));
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("too many browsers"));
        socket.release()->deleteLater();
        return;
    }
    auto* client = new RemoteClient(engine_, configuration_, std::move(socket), connection, this);
    clients_.push_back(client);
    connect(client, &RemoteClient::closed, this,
            [this, client](const QString& reason) { removeBrowser(client, reason); });
    connect(client, &RemoteClient::traceWishChanged, this, &RemoteEditor::updateTrace);
}

bool RemoteEditor::makeRoomForBrowser() {
    if (clients_.size() < kMaxBrowsers) return true;
    const auto quietest = std::max_element(
        clients_.begin(), clients_.end(),
        [](const auto* a, const auto* b) { return a->silentForMs() < b->silentForMs(); });
    if ((*quietest)->silentForMs() < kReplaceableAfterMs) return false;
    (*quietest)->drop(QStringLiteral("stopped answering and another browser needed its place"));
    return clients_.size() < kMaxBrowsers;
}

void RemoteEditor::pingBrowsers() {
    const std::vector<RemoteClient*> clients = clients_;
    for (RemoteClient* client : clients) {
        if (client->silentForMs() >= kSilenceLimitMs) {
            client->drop(QStringLiteral("stopped answering"));
        } else {
            client->ping();
        }
    }
}

// Called from inside the client's own handling, so it is deleted later, not here.
void RemoteEditor::removeBrowser(RemoteClient* client, const QString& reason) {
    const auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found == clients_.end()) return;
    clients_.erase(found);
    if (!reason.isEmpty()) server_->log().disconnected(client->peer(), reason);
    client->deleteLater();
    updateTrace();
}

void RemoteEditor::updateTrace() {
    const bool wanted =
        std::any_of(clients_.begin(), clients_.end(),
                    [](const RemoteClient* client) { return client->wantsTrace(); });
    if (wanted == traceOn_) return;
    traceOn_ = wanted;
    engine_.setMidiTraceEnabled(wanted);
}

}  // namespace padchorus
