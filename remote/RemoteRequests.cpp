#include "RemoteRequests.h"

namespace padchorus {

namespace {

const char* const kTraceEnable = "midiTraceEnable";
const char* const kTraceDisable = "midiTraceDisable";

}  // namespace

RemoteRequests::RemoteRequests(MidiEngine& engine, ConfigSession& configuration, PageSink& sink,
                               std::function<void()> onTraceWishChanged)
    : handler_(engine, configuration, sink), onTraceWishChanged_(std::move(onTraceWishChanged)) {}

RemoteRequests::Outcome RemoteRequests::handleText(const std::string& text) {
    RemoteMessage message = decodeRemoteMessage(text);
    switch (message.kind) {
        case RemoteMessage::Kind::Request:
            handleRequest(message.requestName, message.payload);
            return Outcome::Taken;
        case RemoteMessage::Kind::ImportConfig:
            handler_.importConfigText(message.fileText);
            return Outcome::Taken;
        case RemoteMessage::Kind::ImportMap:
            handler_.importMapText(message.fileText);
            return Outcome::Taken;
        case RemoteMessage::Kind::TooDeep:
            return Outcome::TooDeep;
        case RemoteMessage::Kind::Malformed:
            break;
    }
    return Outcome::Malformed;
}

void RemoteRequests::handleRequest(const std::string& name, const PagePayload& payload) {
    if (name == kTraceEnable || name == kTraceDisable) {
        const bool wanted = name == kTraceEnable;
        if (wanted == wantsTrace_) return;
        wantsTrace_ = wanted;
        if (onTraceWishChanged_) onTraceWishChanged_();
        return;
    }
    handler_.handleRequest(name, payload);
}

}  // namespace padchorus
