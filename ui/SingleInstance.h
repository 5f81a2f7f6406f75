#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace padchorus {

// One running program per user session. The first process holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a later process finds the lock
// taken, asks the first over the socket to show its window, and ends. A lock left by a process
// that died is taken over (QLockFile checks whether its owner still runs). Message thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance();
    ~SingleInstance() override;

    // True when this process is now the one instance. False when another instance runs; it
    // has been asked to show its window (when it answered within a short wait).
    bool claim();

    // Runs on the message thread of the first instance each time another one starts.
    void setOnAnotherInstanceStarted(std::function<void()> callback);

    static QString lockFilePath();
    static QString socketPath();

private:
    bool notifyRunningInstance();
    void listen();
    void acceptConnections();

    QLockFile lock_;
    QLocalServer* server_ = nullptr;
    std::function<void()> onAnotherInstanceStarted_;
};

}  // namespace padchorus
