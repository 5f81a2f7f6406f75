#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace padchorus {

// Whether the Host header names this machine: one of the names, or one of the addresses, with
// any port or none. A page from elsewhere whose name an attacker points at this machine (DNS
// rebinding) shows its own name there and is turned away. Any port is taken, so a tunnel that
// forwards another local port (ssh -L 9000:127.0.0.1:8080) still reaches the editor.
bool hostNamesThisMachine(const QByteArray& host, const QStringList& names,
                          const QList<QHostAddress>& addresses);

// This machine's names (localhost, its host name, with its domain and with .local) and
// addresses (every interface's, and the listened one), the addresses looked up again every
// few seconds so a new network lease is taken. Message thread only.
class HostCheck {
public:
    explicit HostCheck(const QHostAddress& listened = {});

    bool allows(const QByteArray& host);

private:
    void refreshAddresses();

    QHostAddress listened_;
    QStringList names_;
    QList<QHostAddress> addresses_;
    QElapsedTimer sinceRefresh_;
};

}  // namespace padchorus
