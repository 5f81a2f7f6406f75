#pragma once

#include <semaphore.h>

#include <atomic>
#include <thread>

namespace padchorus {

// A periodic callback on its own thread, paced by absolute deadlines so that slow
// callbacks do not make the period drift. The thread asks for real-time priority and runs
// at normal priority when the system refuses.
//
// A derived class must call stopTimer() in its destructor: the thread may otherwise call
// hiResTimerCallback() on a half-destroyed object.
class HighResolutionTimer {
public:
    HighResolutionTimer();
    virtual ~HighResolutionTimer();
    HighResolutionTimer(const HighResolutionTimer&) = delete;
    HighResolutionTimer& operator=(const HighResolutionTimer&) = delete;

    // Runs on the timer thread.
    virtual void hiResTimerCallback() = 0;
    // Timer thread, right after each callback: true lets the thread sleep for up to
    // kIdleWaitMs instead of one period, until wakeUp() ends the wait. Only safe for callers
    // that call wakeUp() whenever they give the callback something to do.
    virtual bool mayIdle() { return false; }

    static constexpr long kIdleWaitMs = 50;

    // Message thread, before startTimer: the SCHED_FIFO priority the thread asks for; 0 runs it
    // at normal priority.
    void setRealtimePriority(int priority) { realtimePriority_ = priority; }

    // Message thread. Restarts the timer when it is already running.
    void startTimer(int periodMs);
    // Message thread; never from the callback. Returns once the callback has finished.
    void stopTimer();
    bool isTimerRunning() const { return running_.load(); }

    // Any thread, real-time safe (no lock, no allocation): the callback runs at once
    // instead of at the next deadline; the deadlines after it stay where they were.
    void wakeUp();

private:
    void run(int periodMs);
    void drainWakeUps();

    std::atomic<bool> running_{false};
    int realtimePriority_;
    sem_t wakeUps_;
    std::thread thread_;
};

}  // namespace padchorus
