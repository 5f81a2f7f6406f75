#pragma once

#include <QByteArray>
#include <QString>

#include "AccessToken.h"

namespace padchorus {

// What the remote editor answers a request, before it looks at the path.
enum class Access {
    Allowed,
    // No token at all: 401, the browser was given an address without it.
    NoToken,
    // A token that is not this program's: 403.
    WrongToken,
    // A WebSocket opened by a page that was not served by this program: 403.
    ForeignOrigin,
};

// The parts of a request that decide access.
struct AccessRequest {
    // The value of the address's "token" query field, and whether there was one.
    QByteArray queryToken;
    bool hasQueryToken = false;
    // The Host request header; Origin only matters for a WebSocket.
    QByteArray host;
    QByteArray origin;
    bool isWebSocket = false;
};

// A browser shows the token in the page's address (the address the program prints) and in the
// address of the bridge's WebSocket, which the page builds from its own; a token anywhere else
// (another query field, the path, a header, a cookie) is not looked at. Never a cookie: a
// browser sends a host's cookies to every port of that host, so any other web server on the
// machine would receive the token. A WebSocket must also come from a page of this very
// address, so that a page from elsewhere cannot open the bridge in the browser's name.
Access checkAccess(const AccessRequest& request, const AccessToken& token);

// The HTTP status of a refusal, and the one-line reason that goes to the log.
int refusalStatus(Access access);
QString refusalReason(Access access);

}  // namespace padchorus
