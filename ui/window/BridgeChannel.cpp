#include "BridgeChannel.h"

namespace padchorus {

BridgeChannel::BridgeChannel(RequestHandler onRequest, ReadyHandler onReady, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)), onReady_(std::move(onReady)) {}

void BridgeChannel::request(const QString& name, const QString& payloadJson) {
    onRequest_(name, payloadJson);
}

void BridgeChannel::ready() {
    onReady_();
}

}  // namespace padchorus
