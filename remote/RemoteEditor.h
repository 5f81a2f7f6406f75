#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "AccessToken.h"
#include "ListenAddress.h"

class QWebSocket;

namespace padchorus {

class MidiEngine;
class RemoteClient;
class RemoteHttpServer;
class PageEventBatch;

// The editor page for browsers on other devices: an HTTP server for the page and its icon,
// and one WebSocket per browser that carries the page bridge. Requests from each browser
// are handled as the window handles its page's; the engine's reports go to every connected
// browser (emit-to-connected). Off unless the program is started with --remote-editor.
// Message thread only; the engine's threads never reach it.
class RemoteEditor : public QObject {
    Q_OBJECT
public:
    // Connected browsers at most; a further one is turned away until one leaves.
    static constexpr size_t kMaxBrowsers = 16;

    RemoteEditor(MidiEngine& engine, AccessToken token, QObject* parent = nullptr);
    ~RemoteEditor() override;

    // What --remote-editor starts: the token from the configuration folder's token file or a
    // new one, and the server listening on the address. Problems go to standard error; on
    // failure there is no remote editor and the engine plays on without it.
    static std::unique_ptr<RemoteEditor> start(MidiEngine& engine, const ListenAddress& address);

    // False, with the reason in error, when the address cannot be listened on.
    bool listen(const ListenAddress& address, QString* error);

    // The address to open in a browser, with the token. For a server on every interface
    // it names this machine's first network address, which other devices can reach.
    QUrl pageAddress() const;

    // The engine's reports of one frame, written once, for every connected browser; the MIDI
    // trace only for those that switched it on.
    void sendReports(const PageEventBatch& batch);

    size_t browserCount() const { return clients_.size(); }

private:
    void addBrowser(std::unique_ptr<QWebSocket> socket);
    void removeBrowser(RemoteClient* client, const QString& reason);
    void updateTrace();

    MidiEngine& engine_;
    QByteArray tokenText_;
    RemoteHttpServer* server_;
    ListenAddress address_;
    std::vector<RemoteClient*> clients_;
    bool traceOn_ = false;
};

}  // namespace padchorus
