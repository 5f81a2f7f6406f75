#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace padchorus {

// Carries reports from the MIDI and timer threads to the message thread. post() only appends
// to a list and pokes an eventfd: it never waits for the message thread, so it may be called
// while the engine lock is held. The message thread runs the reports in order, outside any
// lock. The hand-over goes through a std::mutex rather than Qt's event queue so that
// ThreadSanitizer can follow it.
class ReportQueue {
public:
    // Message thread. Without a Qt application there is no message thread and reports are
    // dropped.
    ReportQueue();
    // Reports still pending are dropped: their callbacks may refer to the engine's listener.
    ~ReportQueue();
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    // Any thread.
    void post(std::function<void()> report);

private:
    void deliverPending();

    int eventFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace padchorus
