#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "AccessToken.h"
#include "ListenAddress.h"

class QTcpSocket;
class QWebSocket;

namespace padchorus {

class ConfigSession;
class MidiEngine;
class RemoteClient;
class RemoteHttpServer;
class PageEventBatch;

// The editor page for browsers on other devices: an HTTP server for the page and its icon,
// and one WebSocket per browser that carries the page bridge. Requests from each browser
// are handled as the window handles its page's; the engine's reports go to every connected
// browser (emit-to-connected). Off unless the program is started with --remote-editor.
// Every browser is pinged every few seconds; one that has stayed silent through several pings
// (a tablet gone to sleep, a dropped network, a client that never reads) is disconnected, and
// gives up its place at once when the browsers are at their limit and another one arrives.
// Message thread only; the engine's threads never reach it.
class RemoteEditor : public QObject {
    Q_OBJECT
public:
    // Connected browsers at most; a further one is turned away until one leaves.
    static constexpr size_t kMaxBrowsers = 16;
    static constexpr int kPingIntervalMs = 5 * 1000;
    // Silent this long: evicted at once to make room for another browser.
    static constexpr qint64 kReplaceableAfterMs = kPingIntervalMs + 2 * 1000;
    // Silent this long: disconnected.
    static constexpr qint64 kSilenceLimitMs = 3 * kPingIntervalMs + 2 * 1000;

    RemoteEditor(MidiEngine& engine, ConfigSession& configuration, AccessToken token,
                 QObject* parent = nullptr);
    ~RemoteEditor() override;

    // What --remote-editor starts: the token from the configuration folder's token file or a
    // new one, and the server listening on the address. Problems go to standard error; on
    // failure there is no remote editor and the engine plays on without it.
    static std::unique_ptr<RemoteEditor> start(MidiEngine& engine, ConfigSession& configuration,
                                               const ListenAddress& address);

    // False, with the reason in error, when the address cannot be listened on. At most
    // maxConnections connections are kept open at once.
    bool listen(const ListenAddress& address, int maxConnections, QString* error);

    // The address to open in a browser, with the token. For a server on every interface
    // it names this machine's first network address, which other devices can reach.
    QUrl pageAddress() const;

    // The engine's reports of one frame, written once, for every connected browser; the MIDI
    // trace only for those that switched it on.
    void sendReports(const PageEventBatch& batch);

    size_t browserCount() const { return clients_.size(); }

private:
    void addBrowser(std::unique_ptr<QWebSocket> socket, QTcpSocket* connection);
    bool makeRoomForBrowser();
    void removeBrowser(RemoteClient* client, const QString& reason);
    void pingBrowsers();
    void updateTrace();

    MidiEngine& engine_;
    ConfigSession& configuration_;
    QByteArray tokenText_;
    RemoteHttpServer* server_;
    ListenAddress address_;
    std::vector<RemoteClient*> clients_;
    QTimer pingTimer_;
    bool traceOn_ = false;
};

}  // namespace padchorus
