#include "AccessCheck.h"

#include <QList>

namespace padchorus {

bool findCookie(const QByteArray& header, const QByteArray& name, QByteArray& value) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0 || pair.left(equals) != name) continue;
        value = pair.mid(equals + 1);
        return true;
    }
    return false;
}

Access checkAccess(const AccessRequest& request, const AccessToken& token,
                   const QByteArray& cookieName) {
    QByteArray cookieToken;
    const bool hasCookieToken = findCookie(request.cookieHeader, cookieName, cookieToken);
    if (!request.hasQueryToken && !hasCookieToken) return Access::NoToken;
    const bool queryMatches = request.hasQueryToken && token.matches(request.queryToken);
    const bool cookieMatches = hasCookieToken && token.matches(cookieToken);
    if (!queryMatches && !cookieMatches) return Access::WrongToken;
    if (request.isWebSocket &&
        (request.host.isEmpty() ||
         request.origin.compare("http://" + request.host, Qt::CaseInsensitive) != 0)) {
        return Access::ForeignOrigin;
    }
    return Access::Allowed;
}

int refusalStatus(Access access) {
    return access == Access::NoToken ? 401 : 403;
}

QString refusalReason(Access access) {
    switch (access) {
        case Access::NoToken:
            return QStringLiteral("no access token");
        case Access::WrongToken:
            return QStringLiteral("a wrong access token");
        case Access::ForeignOrigin:
            return QStringLiteral("a WebSocket from a page of another origin");
        case Access::Allowed:
            break;
    }
    return {};
}

}  // namespace padchorus
