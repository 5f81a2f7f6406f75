#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace padchorus {

// The page's own address space: the editor page and its icon are served from the embedded
// resources under this root, never from disk or the network.
QUrl pageRootUrl();
bool isPageUrl(const QUrl& url);

// Must run before the web engine starts (before the first profile or page exists); the
// window calls it itself, and a program may call it earlier. Message thread.
void registerPageScheme();

// The profile all configuration windows share: persistent, so the page's local storage
// (theme, trace column widths) survives restarts, with the page scheme installed.
// Created on first use and owned by the application object. Message thread.
QWebEngineProfile* pageProfile();

// Answers the web view's requests for the page scheme from serveResource. Message thread.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace padchorus
