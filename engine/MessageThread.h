#pragma once

#include <QCoreApplication>
#include <QMetaObject>

namespace padchorus {

// Queues fn to run later on the message thread. Only enqueues: it never waits, so MIDI and
// timer threads may call it while holding the engine lock. Without an application object
// there is no message thread and the report is dropped.
template <typename Fn>
void postToMessageThread(Fn fn) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

}  // namespace padchorus
