#include "HostCheck.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace padchorus {

namespace {

constexpr qint64 kRefreshAfterMs = 10 * 1000;

bool isPort(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The name or address part of a Host header, or nothing when the header is not one.
bool hostPart(const QByteArray& header, QByteArray& host) {
    const QByteArray text = header.trimmed();
    QByteArray rest;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0) return false;
        host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
    } else {
        if (text.count(':') > 1) return false;
        const qsizetype colon = text.indexOf(':');
        host = colon < 0 ? text : text.left(colon);
        rest = colon < 0 ? QByteArray() : text.mid(colon);
    }
    if (!rest.isEmpty() && !(rest.startsWith(':') && isPort(rest.mid(1)))) return false;
    return !host.isEmpty();
}

QHostAddress withoutScope(QHostAddress address) {
    address.setScopeId(QString());
    return address;
}

}  // namespace

bool hostNamesThisMachine(const QByteArray& host, const QStringList& names,
                          const QList<QHostAddress>& addresses) {
    QByteArray part;
    if (!hostPart(host, part)) return false;
    QHostAddress address;
    if (address.setAddress(QString::fromLatin1(part))) {
        for (const QHostAddress& known : addresses) {
            if (withoutScope(known).isEqual(withoutScope(address),
                                            QHostAddress::ConvertV4MappedToIPv4)) {
                return true;
            }
        }
        return false;
    }
    QString name = QString::fromLatin1(part).toLower();
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return names.contains(name);
}

HostCheck::HostCheck(const QHostAddress& listened) : listened_(listened) {
    const QString machine = QHostInfo::localHostName().toLower();
    const QString domain = QHostInfo::localDomainName().toLower();
    names_ << QStringLiteral("localhost");
    if (!machine.isEmpty()) {
        names_ << machine << machine + QStringLiteral(".local");
        if (!domain.isEmpty()) names_ << machine + QLatin1Char('.') + domain;
    }
    refreshAddresses();
}

bool HostCheck::allows(const QByteArray& host) {
    if (sinceRefresh_.hasExpired(kRefreshAfterMs)) refreshAddresses();
    return hostNamesThisMachine(host, names_, addresses_);
}

void HostCheck::refreshAddresses() {
    addresses_ = QNetworkInterface::allAddresses();
    addresses_ << QHostAddress(QHostAddress::LocalHost)
               << QHostAddress(QHostAddress::LocalHostIPv6);
    if (!listened_.isNull()) addresses_ << listened_;
    sinceRefresh_.start();
}

}  // namespace padchorus
