#pragma once

#include <QWebEnginePage>

namespace padchorus {

// The editor page's web page: it stays on the page. Addresses under the page root load;
// web addresses go to the user's browser and the view stays where it is; "about:blank"
// (the hidden window's empty page) loads; nothing else does. Message thread.
class ConfigPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ConfigPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace padchorus
