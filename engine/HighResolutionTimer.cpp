#include "HighResolutionTimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace padchorus {

namespace {

constexpr long kNanosPerSecond = 1000000000L;
// Above ordinary threads. Where the MIDI system has real-time threads of its own, the engine
// sets a priority below theirs, so the timer never delays them.
constexpr int kDefaultRealtimePriority = 60;

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

void advance(timespec& time, long nanos) {
    time.tv_nsec += nanos;
    while (time.tv_nsec >= kNanosPerSecond) {
        time.tv_nsec -= kNanosPerSecond;
        ++time.tv_sec;
    }
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void requestRealtimePriority(int priority) {
    if (priority <= 0) return;
    sched_param param{};
    param.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

HighResolutionTimer::HighResolutionTimer() : realtimePriority_(kDefaultRealtimePriority) {
    sem_init(&wakeUps_, 0, 0);
}

HighResolutionTimer::~HighResolutionTimer() {
    stopTimer();
    sem_destroy(&wakeUps_);
}

void HighResolutionTimer::startTimer(int periodMs, TimerClient& client) {
    stopTimer();
    drainWakeUps();
    running_ = true;
    thread_ = std::thread([this, periodMs, &client] { run(periodMs, client); });
}

void HighResolutionTimer::stopTimer() {
    if (!thread_.joinable()) return;
    running_ = false;
    sem_post(&wakeUps_);
    thread_.join();
}

void HighResolutionTimer::wakeUp() {
    if (running_.load(std::memory_order_relaxed)) sem_post(&wakeUps_);
}

void HighResolutionTimer::drainWakeUps() {
    while (sem_trywait(&wakeUps_) == 0) {
    }
}

// A semaphore with an absolute monotonic timeout sleeps like clock_nanosleep to a deadline,
// but can also be ended early by wakeUp().
void HighResolutionTimer::run(int periodMs, TimerClient& client) {
    requestRealtimePriority(realtimePriority_);
    const long period = static_cast<long>(periodMs) * 1000000L;
    timespec deadline = monotonicNow();
    advance(deadline, period);
    bool idling = false;
    while (running_) {
        const bool woken = sem_clockwait(&wakeUps_, CLOCK_MONOTONIC, &deadline) == 0;
        if (!running_) break;
        if (woken) drainWakeUps();
        client.timerTick();
        const timespec now = monotonicNow();
        if (client.mayIdle()) {
            idling = true;
            deadline = now;
            advance(deadline, kIdleWaitMs * 1000000L);
            continue;
        }
        // A wake-up while busy keeps the grid; leaving an idle wait starts a fresh one.
        if (woken && !idling) continue;
        if (idling) deadline = now;
        idling = false;
        advance(deadline, period);
        // After a long stall, start a fresh grid instead of firing a burst of late ticks.
        if (before(deadline, now)) {
            deadline = now;
            advance(deadline, period);
        }
    }
}

}  // namespace padchorus
