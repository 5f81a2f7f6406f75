#include "PageDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace padchorus::test {

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QVariant PageDriver::js(const QString& script) {
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    window_.webView()->page()->runJavaScript(script, [result](const QVariant& value) {
        *result = {true, value};
    });
    waitFor([&] { return result->first; }, 20000);
    return result->second;
}

bool PageDriver::waitForJs(const QString& script, int timeoutMs) {
    return waitFor([&] { return jsTrue(script); }, timeoutMs);
}

bool PageDriver::open() {
    window_.showAndBringToFront();
    if (!waitFor([&] { return window_.webView()->pageReady(); })) return false;
    // The bridge may connect before the page's own script has run on a loaded machine.
    if (!waitForJs(QStringLiteral("typeof Shell !== 'undefined'"))) return false;
    watchEvents();
    js(QStringLiteral("Shell.sendRequest('getConfig')"));
    return waitForJs(QStringLiteral("window.__seen.some((e) => e[0] === 'padchorus-config')"));
}

void PageDriver::watchEvents() {
    js(QStringLiteral(
        "window.__seen = [];"
        "for (const name of ['padchorus-config', 'padchorus-devices', 'padchorus-presets',"
        "    'padchorus-map-imported', 'padchorus-device-change', 'padchorus-midi-learn',"
        "    'padchorus-midi-trace', 'padchorus-pad-activity', 'padchorus-save-result',"
        "    'padchorus-request-failed'])"
        "  window.__PADCHORUS__.backend.addEventListener(name,"
        "      (payload) => window.__seen.push([name, JSON.stringify(payload)]));"));
}

std::vector<std::string> PageDriver::seen(const char* eventName) {
    const QVariant list = js(QStringLiteral("JSON.stringify((window.__seen || [])"
                                            ".filter((e) => e[0] === '%1').map((e) => e[1]))")
                                 .arg(QString::fromLatin1(eventName)));
    std::vector<std::string> payloads;
    const QJsonDocument doc = QJsonDocument::fromJson(list.toString().toUtf8());
    for (const QJsonValue& value : doc.array()) payloads.push_back(value.toString().toStdString());
    return payloads;
}

}  // namespace padchorus::test
