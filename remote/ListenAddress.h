#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

namespace padchorus {

// Where the remote editor listens: an IP address and a port (0 lets the system choose).
struct ListenAddress {
    QHostAddress host{QHostAddress::LocalHost};
    quint16 port = 0;
};

// "PORT", "ADDRESS:PORT" or "[IPV6]:PORT" as given to --remote-editor. Only literal IP
// addresses are taken, so what the program listens on is exactly what the user wrote; the
// address defaults to 127.0.0.1, reachable from this machine only. Nothing for any other text.
std::optional<ListenAddress> parseListenAddress(const QString& text);

}  // namespace padchorus
