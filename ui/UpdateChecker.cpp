/*
 * Fetches the appcast feed and reports how its newest release compares with the running version. A
 * single-shot timer drives the automatic checks and re-arms itself after each one. check starts at
 * most one request at a time. finish parses the reply and passes one Outcome to the callback,
 * along with whether the user asked for the check.
 */
#include "UpdateChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace padchorus {

UpdateChecker::UpdateChecker(const QString& feedUrl, const QString& runningVersion,
                             ResultCallback onResult)
    : feedUrl_(feedUrl.trimmed(), QUrl::StrictMode),
      runningVersion_(runningVersion),
      onResult_(std::move(onResult)),
      network_(new QNetworkAccessManager(this)) {
    schedule_.setSingleShot(true);
    connect(&schedule_, &QTimer::timeout, this, [this] {
        checkInBackground();
        // Re-arming after each check keeps a day between automatic checks; 86400 * 1000 ms still
        // fits in an int.
        schedule_.start(kCheckIntervalSeconds * 1000);
    });
}

UpdateChecker::~UpdateChecker() {
    cleanup();
}

void UpdateChecker::init() {
    if (feedUrl_.isValid() && !feedUrl_.isEmpty()) schedule_.start(kFirstAutomaticCheckMs);
}

void UpdateChecker::checkWithUserInterface() {
    check(true);
}

void UpdateChecker::checkInBackground() {
    check(false);
}

void UpdateChecker::cleanup() {
    schedule_.stop();
    if (pending_) {
        // Disconnecting first keeps the finished signal that abort emits from reaching finish.
        pending_->disconnect(this);
        pending_->abort();
        pending_->deleteLater();
    }
}

void UpdateChecker::check(bool withUserInterface) {
    if (!feedUrl_.isValid() || feedUrl_.isEmpty()) {
        // An unusable address is reported at once, for background checks too.
        onResult_({Outcome::NotConfigured, {}}, withUserInterface);
        return;
    }
    // One check at a time; a menu check during an automatic one takes over its reporting.
    if (pending_) {
        // The lambda reads this flag when the reply finishes, so a later menu request makes the
        // running check report every outcome.
        pendingWithUserInterface_ = pendingWithUserInterface_ || withUserInterface;
        return;
    }
    QNetworkRequest request(feedUrl_);
    // This policy refuses redirects from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("PadChorus/") + runningVersion_);
    pending_ = network_->get(request);
    pendingWithUserInterface_ = withUserInterface;
    QNetworkReply* reply = pending_;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting past 1 MiB ends the reply with an error, which finish reports as Failed.
        if (received > kMaximumFeedBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { finish(reply, pendingWithUserInterface_); });
}

void UpdateChecker::finish(QNetworkReply* reply, bool withUserInterface) {
    // The reply is deleted later because finish runs inside its finished signal. Clearing pending_
    // before the callback lets the callback start another check.
    reply->deleteLater();
    pending_.clear();
    std::optional<AppcastRelease> newest;
    if (reply->error() == QNetworkReply::NoError) {
        newest = newestAppcastRelease(reply->read(kMaximumFeedBytes));
    }
    if (!newest) {
        onResult_({Outcome::Failed, {}}, withUserInterface);
    } else if (compareVersions(newest->version, runningVersion_) > 0) {
        onResult_({Outcome::UpdateAvailable, *newest}, withUserInterface);
    } else {
        onResult_({Outcome::UpToDate, *newest}, withUserInterface);
    }
}

}  // namespace padchorus
