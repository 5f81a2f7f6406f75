#include "PageResources.h"

#include <QFile>

namespace padchorus {

namespace {

QByteArray embedded(const QString& name) {
    QFile file(QStringLiteral(":/padchorus/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

std::optional<PageResource> serveResource(const QString& path) {
    if (path == QLatin1String("/") || path == QLatin1String("/config.html")) {
        QByteArray page = embedded(QStringLiteral("config.html"));
        page.replace("__PADCHORUS_VERSION__", PADCHORUS_VERSION);
        return PageResource{page, "text/html; charset=utf-8"};
    }
    if (path == QLatin1String("/icon.png")) {
        return PageResource{embedded(QStringLiteral("icon.png")), "image/png"};
    }
    return std::nullopt;
}

}  // namespace padchorus
