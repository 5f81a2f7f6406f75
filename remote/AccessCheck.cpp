#include "AccessCheck.h"

namespace padchorus {

Access checkAccess(const AccessRequest& request, const AccessToken& token) {
    if (!request.hasQueryToken) return Access::NoToken;
    if (!token.matches(request.queryToken)) return Access::WrongToken;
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
