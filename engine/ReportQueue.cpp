#include "ReportQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace padchorus {

ReportQueue::ReportQueue() {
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

void ReportQueue::post(std::function<void()> report) {
    if (eventFd_ < 0) return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        pending_.push_back(std::move(report));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd_, &one, sizeof one);
}

void ReportQueue::deliverPending() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    std::vector<std::function<void()>> reports;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        reports.swap(pending_);
    }
    for (const std::function<void()>& report : reports) report();
}

}  // namespace padchorus
