#include "WebEngineNoise.h"

#include <QByteArray>
#include <QLoggingCategory>

namespace padchorus {

void quietenWebEngineStart(bool verbose) {
    if (verbose) return;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level")) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += "--log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

bool verboseRequestedByEnvironment() {
    const QByteArray value = qgetenv("PADCHORUS_VERBOSE");
    return !value.isEmpty() && value != "0";
}

}  // namespace padchorus
