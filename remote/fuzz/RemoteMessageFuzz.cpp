// libFuzzer target for what a remote browser sends: the bytes as a bridge message, decoded and
// handed to the request side the way the remote client hands them (the page payload readers every
// request uses). Besides crashes and sanitizer reports it checks the promises the client relies on:
// a message is refused as too deep exactly when its nesting passes the limit, whatever is taken has
// an object for its payload, and that payload writes out as text that reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/PagePayload.h"
#include "remote/RemoteMessage.h"

namespace {

using padchorus::PagePayload;
using padchorus::RemoteMessage;

// The fields the page's requests carry.
const char* const kFields[] = {"json", "name",     "description",     "filename",
                               "url",  "padIndex", "controllerIndex", "controllerId"};

void readLikeTheRequests(const PagePayload& payload) {
    for (const char* field : kFields) {
        (void)padchorus::textField(payload, field);
        (void)padchorus::numberField(payload, field);
    }
}

void checkTaken(const RemoteMessage& message) {
    if (message.kind != RemoteMessage::Kind::Request) return;
    if (!message.payload.is_object()) std::abort();
    readLikeTheRequests(message.payload);
    const std::string text = padchorus::payloadText(message.payload);
    const PagePayload reread = PagePayload::parse(text, nullptr, false);
    if (reread.is_discarded() || padchorus::payloadText(reread) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RemoteMessage message = padchorus::decodeRemoteMessage(text);
    const bool within = padchorus::nestingWithin(text, padchorus::kMaxMessageNesting);
    if ((message.kind == RemoteMessage::Kind::TooDeep) == within) std::abort();
    checkTaken(message);
    return 0;
}
