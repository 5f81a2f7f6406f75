#include "ConfigPage.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "PageScheme.h"
#include "bridge/WebAddress.h"

namespace padchorus {

// Links that ask for a new window open nothing inside the program; a web address among them
// goes to the browser like any other external link.
ConfigPage::ConfigPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [](QWebEngineNewWindowRequest& request) {
                if (isWebAddress(request.requestedUrl())) {
                    QDesktopServices::openUrl(request.requestedUrl());
                }
            });
}

bool ConfigPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (isPageUrl(url)) return true;
    if (isWebAddress(url)) {
        QDesktopServices::openUrl(url);
        return false;
    }
    return url == QUrl(QStringLiteral("about:blank"));
}

}  // namespace padchorus
