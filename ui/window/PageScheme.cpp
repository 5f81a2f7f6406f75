#include "PageScheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "bridge/PageResources.h"

namespace padchorus {

namespace {

const char kScheme[] = "padchorus";

}  // namespace

QUrl pageRootUrl() {
    return QUrl(QStringLiteral("padchorus://editor/"));
}

bool isPageUrl(const QUrl& url) {
    return url.scheme() == QLatin1String(kScheme) && url.host() == pageRootUrl().host();
}

void registerPageScheme() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure: the page gets local storage like an https page. Local: no web page can load it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* pageProfile() {
    static QWebEngineProfile* profile = nullptr;
    if (profile) return profile;
    registerPageScheme();
    profile = new QWebEngineProfile(QStringLiteral("PadChorus"), QCoreApplication::instance());
    profile->installUrlSchemeHandler(kScheme, new PageSchemeHandler(profile));
    return profile;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const bool fromPageRoot = job->requestUrl().host() == pageRootUrl().host();
    const auto resource = fromPageRoot ? serveResource(job->requestUrl().path()) : std::nullopt;
    if (!resource || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(resource->bytes);
    job->reply(resource->mimeType, body);
}

}  // namespace padchorus
