#include "ListenAddress.h"

namespace padchorus {

namespace {

std::optional<quint16> parsePort(const QString& text) {
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    if (!ok || port > 65535 || text.startsWith(QLatin1Char('+'))) return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<QHostAddress> parseHost(QString text) {
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        text = text.mid(1, text.size() - 2);
        if (!text.contains(QLatin1Char(':'))) return std::nullopt;
    } else if (text.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    QHostAddress host;
    if (!host.setAddress(text)) return std::nullopt;
    return host;
}

}  // namespace

std::optional<ListenAddress> parseListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const std::optional<quint16> port = parsePort(colon < 0 ? text : text.mid(colon + 1));
    if (!port) return std::nullopt;
    ListenAddress address;
    address.port = *port;
    if (colon < 0) return address;
    const std::optional<QHostAddress> host = parseHost(text.left(colon));
    if (!host) return std::nullopt;
    address.host = *host;
    return address;
}

}  // namespace padchorus
