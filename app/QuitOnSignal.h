#pragma once

#include <QObject>

class QSocketNotifier;

namespace padchorus {

// Turns SIGINT and SIGTERM into QCoreApplication::exit(0) on the message thread, so that
// shutdown runs the normal stop order instead of ending the process in a signal handler.
class QuitOnSignal : public QObject {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace padchorus
