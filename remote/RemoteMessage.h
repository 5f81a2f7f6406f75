#pragma once

#include <string>
#include <string_view>

#include "bridge/PagePayload.h"

namespace padchorus {

// One message from a remote browser, taken apart before anything acts on it. The page's bridge
// sends {"request": name, "payload": object} and, for a file the user picked,
// {"file": "importConfig" or "importMap", "text": its content}; anything else is malformed.
struct RemoteMessage {
    enum class Kind { Request, ImportConfig, ImportMap, Malformed, TooDeep };

    Kind kind = Kind::Malformed;
    std::string requestName;
    // The request's own object, moved out of the message rather than copied.
    PagePayload payload = PagePayload::object();
    std::string fileText;
};

// Deeper than anything the page sends (its deepest message is two objects), far below what
// would strain a recursive walk of the parsed value.
constexpr int kMaxMessageNesting = 32;

// Whether no object or array in the JSON text is nested deeper than limit. A linear scan that
// knows strings, so it costs nothing recursive however deep the text claims to go.
bool nestingWithin(std::string_view text, int limit);

// The message in the text. A text nested beyond kMaxMessageNesting is TooDeep and never parsed.
RemoteMessage decodeRemoteMessage(const std::string& text);

}  // namespace padchorus
