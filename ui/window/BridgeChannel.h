#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace padchorus {

// The object the page's bridge script reaches over the web channel. Its slots are all the
// page can call on the native side. Message thread.
class BridgeChannel : public QObject {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(const QString& name, const QString& payloadJson)>;
    using ReadyHandler = std::function<void()>;

    BridgeChannel(RequestHandler onRequest, ReadyHandler onReady, QObject* parent);

    // One page request: its name and its payload as JSON text.
    Q_INVOKABLE void request(const QString& name, const QString& payloadJson);
    // The page's bridge is connected: its listeners are in place and it can take events.
    Q_INVOKABLE void ready();

private:
    RequestHandler onRequest_;
    ReadyHandler onReady_;
};

}  // namespace padchorus
