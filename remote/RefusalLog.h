#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>
#include <map>

namespace padchorus {

// The remote editor's refusals and disconnects on standard error, each with the client's
// address: one line per kind and address per minute, so a client that retries cannot flood
// the log while a new kind of trouble, or the same trouble a minute later, is still told.
// Message thread only.
class RefusalLog {
public:
    RefusalLog();

    // "refused ADDRESS: reason" for a request or connection turned away.
    void refused(const QHostAddress& peer, const QString& reason);
    // "disconnected ADDRESS: it reason" for a browser that was connected.
    void disconnected(const QHostAddress& peer, const QString& reason);

    static constexpr qint64 kRepeatAfterMs = 60 * 1000;

private:
    void write(const QString& line);

    QElapsedTimer clock_;
    std::map<QString, qint64> lastWritten_;
};

}  // namespace padchorus
