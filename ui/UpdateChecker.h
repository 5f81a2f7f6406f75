#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "Appcast.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace padchorus {

// Checks the build's appcast feed once a day on its own and on demand from the tray menu. It
// only reads the feed: it never downloads or runs anything. Message thread; the network work
// is asynchronous, so no call ever blocks.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        NotConfigured,    // the build has no feed address
        UpdateAvailable,  // release holds the newer version
        UpToDate,
        Failed,  // offline, an HTTP error, a feed that is not XML or has no items
    };
    struct Result {
        Outcome outcome;
        AppcastRelease release;
    };
    // withUserInterface: the check was asked for from the menu, so every outcome is shown;
    // automatic checks show only an available update.
    using ResultCallback = std::function<void(const Result& result, bool withUserInterface)>;

    static constexpr int kCheckIntervalSeconds = 86400;
    static constexpr int kFirstAutomaticCheckMs = 60 * 1000;
    static constexpr int kTimeoutMs = 20 * 1000;
    static constexpr qint64 kMaximumFeedBytes = 1024 * 1024;

    UpdateChecker(const QString& feedUrl, const QString& runningVersion, ResultCallback onResult);
    ~UpdateChecker() override;

    // Starts the daily automatic checks (the first a minute after start-up, off the busy
    // start); nothing happens without a feed address.
    void init();
    void checkWithUserInterface();
    void checkInBackground();
    // Stops the schedule and abandons a check in flight; its result is never reported.
    void cleanup();

private:
    void check(bool withUserInterface);
    void finish(QNetworkReply* reply, bool withUserInterface);

    QUrl feedUrl_;
    QString runningVersion_;
    ResultCallback onResult_;
    QNetworkAccessManager* network_;
    QTimer schedule_;
    QPointer<QNetworkReply> pending_;
    bool pendingWithUserInterface_ = false;
};

}  // namespace padchorus
