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
    // The Cookie and Host request headers; Origin only matters for a WebSocket.
    QByteArray cookieHeader;
    QByteArray host;
    QByteArray origin;
    bool isWebSocket = false;
};

// A browser shows the token in the page's address (the address the program prints) or, for
// everything the page loads afterwards, in the cookie the first answer set; a token anywhere
// else (another query field, the path, another header) is not looked at. A WebSocket must
// also come from a page of this very address, so that a page from elsewhere that a browser
// holding the cookie visits cannot open the bridge in its name.
Access checkAccess(const AccessRequest& request, const AccessToken& token,
                   const QByteArray& cookieName);

// The HTTP status of a refusal, and the one-line reason that goes to the log.
int refusalStatus(Access access);
QString refusalReason(Access access);

// The value of the named cookie in a Cookie header, or nothing.
bool findCookie(const QByteArray& header, const QByteArray& name, QByteArray& value);

}  // namespace padchorus
