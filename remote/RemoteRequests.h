#pragma once

#include <functional>
#include <string>

#include "RemoteMessage.h"
#include "bridge/PageRequestHandler.h"

namespace padchorus {

class ConfigSession;
class MidiEngine;
class PageSink;

// What one remote browser's messages do, without the network: each message is decoded and
// handed to the browser's own request handling, and the trace is switched for this browser
// alone (one browser closing its trace panel must not stop the trace another is watching; the
// editor keeps the engine's trace on while any browser wants it). Message thread only.
class RemoteRequests {
public:
    enum class Outcome { Taken, Malformed, TooDeep };

    RemoteRequests(MidiEngine& engine, ConfigSession& configuration, PageSink& sink,
                   std::function<void()> onTraceWishChanged);

    // A message is acted on only when it is taken; anything else changes nothing.
    Outcome handleText(const std::string& text);
    bool wantsTrace() const { return wantsTrace_; }

private:
    void handleRequest(const std::string& name, const PagePayload& payload);

    PageRequestHandler handler_;
    std::function<void()> onTraceWishChanged_;
    bool wantsTrace_ = false;
};

}  // namespace padchorus
