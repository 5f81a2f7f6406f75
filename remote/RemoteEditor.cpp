#include "RemoteEditor.h"

#include <QNetworkInterface>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>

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

RemoteEditor::RemoteEditor(MidiEngine& engine, AccessToken token, QObject* parent)
    : QObject(parent),
      engine_(engine),
      tokenText_(token.text()),
      server_(new RemoteHttpServer(
          std::move(token),
          [this](std::unique_ptr<QWebSocket> socket) { addBrowser(std::move(socket)); }, this)) {}

// The browsers go before the engine does; the trace is left as the browsers wished it off.
RemoteEditor::~RemoteEditor() {
    for (RemoteClient* client : clients_) delete client;
    clients_.clear();
    if (traceOn_) engine_.setMidiTraceEnabled(false);
}

std::unique_ptr<RemoteEditor> RemoteEditor::start(MidiEngine& engine,
                                                  const ListenAddress& address) {
    QString problem;
    AccessToken token = AccessToken::fromFileOrGenerated(
        configFolderPath() + QLatin1Char('/') + QLatin1String(AccessToken::kFileName), &problem);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "padchorus: %s; a new token is used\n",
                     problem.toLocal8Bit().constData());
    }
    auto editor = std::make_unique<RemoteEditor>(engine, std::move(token));
    QString error;
    if (!editor->listen(address, &error)) {
        std::fprintf(stderr, "padchorus: the remote editor cannot listen on %s port %u: %s\n",
                     address.host.toString().toLocal8Bit().constData(),
                     static_cast<unsigned>(address.port), error.toLocal8Bit().constData());
        return nullptr;
    }
    return editor;
}

bool RemoteEditor::listen(const ListenAddress& address, QString* error) {
    if (!server_->listenOn(address.host, address.port, error)) return false;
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

void RemoteEditor::addBrowser(std::unique_ptr<QWebSocket> socket) {
    if (clients_.size() >= kMaxBrowsers) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("too many browsers"));
        socket.release()->deleteLater();
        return;
    }
    auto* client = new RemoteClient(engine_, std::move(socket), this);
    clients_.push_back(client);
    connect(client, &RemoteClient::closed, this,
            [this, client](const QString& reason) { removeBrowser(client, reason); });
    connect(client, &RemoteClient::traceWishChanged, this, &RemoteEditor::updateTrace);
}

// Called from inside the client's own handling, so it is deleted later, not here.
void RemoteEditor::removeBrowser(RemoteClient* client, const QString& reason) {
    const auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found == clients_.end()) return;
    clients_.erase(found);
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "padchorus: remote editor disconnected %s: it %s\n",
                     client->peer().toLocal8Bit().constData(), reason.toLocal8Bit().constData());
    }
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
