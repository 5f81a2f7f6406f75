#include "ReportQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace padchorus {

ReportQueue::ReportQueue(Delivery deliver) : deliver_(std::move(deliver)) {
    if (QCoreApplication::instance() == nullptr) return;
    eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (eventFd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliverPending(); });
}

ReportQueue::~ReportQueue() {
    notifier_.reset();
    if (eventFd_ >= 0) close(eventFd_);
}

void ReportQueue::post(const Report& report) {
    if (eventFd_ < 0) return;
    if (report.kind == Report::Kind::MidiTrace) {
        if (!trace_.push(report)) droppedTrace_.fetch_add(1, std::memory_order_relaxed);
    } else if (!events_.push(report)) {
        droppedEvents_.fetch_add(1, std::memory_order_relaxed);
    }
    wakeMessageThread();
}

// Only the first record after a delivery pays for the system call; the ones after it ride
// along with the same wake-up.
void ReportQueue::wakeMessageThread() {
    if (wakePending_.exchange(true, std::memory_order_acq_rel)) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd_, &one, sizeof one);
}

// The flag is cleared before draining: a record pushed during the drain then wakes the
// thread again instead of waiting for an unrelated later record.
void ReportQueue::deliverPending() {
    if (eventFd_ >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    }
    wakePending_.store(false, std::memory_order_release);
    Report report;
    while (events_.pop(report)) deliver_(report);
    while (trace_.pop(report)) deliver_(report);
    reportTraceDrops();
}

void ReportQueue::reportTraceDrops() {
    const uint64_t dropped = droppedTraceRecords();
    if (dropped == droppedTraceReported_) return;
    Report report;
    report.kind = Report::Kind::TraceRecordsDropped;
    report.first = static_cast<int>(std::min<uint64_t>(dropped - droppedTraceReported_, INT32_MAX));
    droppedTraceReported_ = dropped;
    deliver_(report);
}

}  // namespace padchorus
