#include "RemoteMessage.h"

namespace padchorus {

bool nestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return true;
}

namespace {

RemoteMessage malformed() {
    return {};
}

RemoteMessage requestOf(PagePayload& message, PagePayload::iterator request) {
    if (!request->is_string()) return malformed();
    RemoteMessage decoded;
    const auto payload = message.find("payload");
    if (payload != message.end()) {
        if (!payload->is_object()) return malformed();
        decoded.payload = std::move(*payload);
    }
    decoded.kind = RemoteMessage::Kind::Request;
    decoded.requestName = request->get<std::string>();
    return decoded;
}

RemoteMessage fileOf(PagePayload& message) {
    const auto file = message.find("file");
    const auto text = message.find("text");
    if (file == message.end() || text == message.end() || !text->is_string()) return malformed();
    RemoteMessage decoded;
    if (*file == "importConfig") {
        decoded.kind = RemoteMessage::Kind::ImportConfig;
    } else if (*file == "importMap") {
        decoded.kind = RemoteMessage::Kind::ImportMap;
    } else {
        return malformed();
    }
    decoded.fileText = std::move(text->get_ref<std::string&>());
    return decoded;
}

}  // namespace

RemoteMessage decodeRemoteMessage(const std::string& text) {
    if (!nestingWithin(text, kMaxMessageNesting)) {
        RemoteMessage tooDeep;
        tooDeep.kind = RemoteMessage::Kind::TooDeep;
        return tooDeep;
    }
    PagePayload message = PagePayload::parse(text, nullptr, false);
    if (!message.is_object()) return malformed();
    const auto request = message.find("request");
    if (request != message.end()) return requestOf(message, request);
    return fileOf(message);
}

}  // namespace padchorus
